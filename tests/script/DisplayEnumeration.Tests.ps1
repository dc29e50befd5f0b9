# The display enumeration of the compiled display helper, driven by a stand-in for user32 that
# answers from a small table of outputs and monitors (the real calls exist on Windows only).
BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"

    $harness = @'
namespace DisplayTest
{
    using System;
    using System.Collections.Generic;
    using System.Runtime.InteropServices;

    public static class FakeUser32
    {
        class Output { public string Name; public int Flags; public int[] Mode; public List<string[]> Monitors = new List<string[]>(); }
        static List<Output> outputs = new List<Output>();
        public static List<string> Problems = new List<string>();

        public static void Reset() { outputs.Clear(); Problems.Clear(); }
        public static void AddOutput(string name, int flags, int width, int height, int hz, bool hasMode)
        {
            Output o = new Output();
            o.Name = name;
            o.Flags = flags;
            o.Mode = hasMode ? new int[] { width, height, hz } : null;
            outputs.Add(o);
        }
        public static void AddMonitor(string output, string name, string id, int flags)
        {
            outputs.Find(o => o.Name == output).Monitors.Add(new string[] { name, id, flags.ToString() });
        }

        static bool Devices(string device, uint number, ref DispApi.DISPLAY_DEVICE info, uint flags)
        {
            if (info.cb != Marshal.SizeOf(typeof(DispApi.DISPLAY_DEVICE)) || info.cb != 840) { Problems.Add("cb " + info.cb); return false; }
            if (device == null)
            {
                if (flags != 0) Problems.Add("adapter flags " + flags);
                if (number >= outputs.Count) return false;
                info.DeviceName = outputs[(int)number].Name;
                info.DeviceString = "Adapter of " + outputs[(int)number].Name;
                info.StateFlags = outputs[(int)number].Flags;
                return true;
            }
            if (flags != 1) Problems.Add("monitor flags " + flags);
            Output owner = outputs.Find(o => o.Name == device);
            if (owner == null || number >= owner.Monitors.Count) return false;
            info.DeviceString = owner.Monitors[(int)number][0];
            info.DeviceID = owner.Monitors[(int)number][1];
            info.StateFlags = int.Parse(owner.Monitors[(int)number][2]);
            return true;
        }

        static bool Settings(string device, int mode, ref DispApi.DEVMODE info)
        {
            if (mode != -1) Problems.Add("mode " + mode);
            if (info.dmSize != Marshal.SizeOf(typeof(DispApi.DEVMODE)) || info.dmSize != 220) { Problems.Add("dmSize " + info.dmSize); return false; }
            Output owner = outputs.Find(o => o.Name == device);
            if (owner == null || owner.Mode == null) return false;
            info.dmPelsWidth = owner.Mode[0];
            info.dmPelsHeight = owner.Mode[1];
            info.dmDisplayFrequency = owner.Mode[2];
            return true;
        }

        public static List<object[]> Run() { return DispApi.CollectDisplays(Devices, Settings); }
    }
}
'@
    if ($null -eq ('DispApi' -as [type])) {
        Add-Type -TypeDefinition ($script:DispApiSource + "`n" + $harness)
    }
    $script:Fake = [DisplayTest.FakeUser32]

    function Get-Rows {
        $rows = $script:Fake::Run()
        $script:Fake::Problems | Should -BeNullOrEmpty
        return , @($rows | ForEach-Object { , ($_ -join '|') })
    }
}

Describe 'DispApi enumeration' {
    BeforeEach {
        $script:Fake::Reset()
    }

    It 'gives one row per attached output with its current mode and first monitor' {
        $script:Fake::AddOutput('\\.\DISPLAY1', 0x5, 2560, 1440, 144, $true)
        $script:Fake::AddMonitor('\\.\DISPLAY1', 'Generic PnP Monitor', '\\?\DISPLAY#DEL41A6#5&1f2d3c4b&0&UID4353#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}', 0x3)
        $script:Fake::AddOutput('\\.\DISPLAY2', 0x0, 0, 0, 0, $true)
        $script:Fake::AddOutput('\\.\DISPLAY3', 0x1, 0, 0, 0, $false)
        $rows = Get-Rows
        $rows | Should -Be @(
            '\\.\DISPLAY1|Adapter of \\.\DISPLAY1|True|2560|1440|144|Generic PnP Monitor|\\?\DISPLAY#DEL41A6#5&1f2d3c4b&0&UID4353#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}'
            '\\.\DISPLAY3|Adapter of \\.\DISPLAY3|False|0|0|0||'
        )
    }

    It 'keeps every active monitor of an output in duplicate mode, and skips ones no longer there' {
        $script:Fake::AddOutput('\\.\DISPLAY1', 0x5, 1920, 1080, 60, $true)
        $script:Fake::AddMonitor('\\.\DISPLAY1', 'Generic PnP Monitor', '\\?\DISPLAY#BOE0A1C#4&2a3b4c5d&0&UID8388688#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}', 0x3)
        $script:Fake::AddMonitor('\\.\DISPLAY1', 'Generic PnP Monitor', '\\?\DISPLAY#SAM0F9E#5&3c4d5e6f&0&UID4357#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}', 0x2)
        $script:Fake::AddMonitor('\\.\DISPLAY1', 'Generic PnP Monitor', '\\?\DISPLAY#EPS0C2A#5&4d5e6f70&0&UID4358#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}', 0x3)
        $rows = Get-Rows
        $rows.Count | Should -Be 2
        $rows[0] | Should -Match 'DISPLAY#BOE0A1C#'
        $rows[1] | Should -Match '^\\\\\.\\DISPLAY1\|.*\|True\|1920\|1080\|60\|.*DISPLAY#EPS0C2A#'
    }
}
