#region display api helpers
$script:DispApiSource = @'
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

public class DispApi
{
    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Unicode)]
    public struct DISPLAY_DEVICE
    {
        public int cb;
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 32)]
        public string DeviceName;
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 128)]
        public string DeviceString;
        public int StateFlags;
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 128)]
        public string DeviceID;
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 128)]
        public string DeviceKey;
    }

    [StructLayout(LayoutKind.Sequential, CharSet = CharSet.Unicode)]
    public struct DEVMODE
    {
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 32)]
        public string dmDeviceName;
        public short dmSpecVersion;
        public short dmDriverVersion;
        public short dmSize;
        public short dmDriverExtra;
        public int dmFields;
        public int dmPositionX;
        public int dmPositionY;
        public int dmDisplayOrientation;
        public int dmDisplayFixedOutput;
        public short dmColor;
        public short dmDuplex;
        public short dmYResolution;
        public short dmTTOption;
        public short dmCollate;
        [MarshalAs(UnmanagedType.ByValTStr, SizeConst = 32)]
        public string dmFormName;
        public short dmLogPixels;
        public int dmBitsPerPel;
        public int dmPelsWidth;
        public int dmPelsHeight;
        public int dmDisplayFlags;
        public int dmDisplayFrequency;
        public int dmICMMethod;
        public int dmICMIntent;
        public int dmMediaType;
        public int dmDitherType;
        public int dmReserved1;
        public int dmReserved2;
        public int dmPanningWidth;
        public int dmPanningHeight;
    }

    [DllImport("user32.dll", CharSet = CharSet.Unicode)]
    [return: MarshalAs(UnmanagedType.Bool)]
    public static extern bool EnumDisplayDevices(string lpDevice, uint iDevNum, ref DISPLAY_DEVICE lpDisplayDevice, uint dwFlags);

    [DllImport("user32.dll", CharSet = CharSet.Unicode)]
    [return: MarshalAs(UnmanagedType.Bool)]
    public static extern bool EnumDisplaySettings(string lpszDeviceName, int iModeNum, ref DEVMODE lpDevMode);

    private const int AttachedToDesktop = 0x1;
    private const int PrimaryDevice = 0x4;
    private const int MonitorActive = 0x1;
    private const uint DeviceInterfaceName = 0x1;
    private const int CurrentSettings = -1;
    private const uint MaxMonitorsPerOutput = 16;

    public delegate bool DeviceEnumerator(string lpDevice, uint iDevNum, ref DISPLAY_DEVICE lpDisplayDevice, uint dwFlags);
    public delegate bool SettingsReader(string lpszDeviceName, int iModeNum, ref DEVMODE lpDevMode);

    // One row per monitor of every output attached to the desktop: output name, adapter,
    // primary flag, width, height, frequency, monitor name, monitor device path. Outputs in
    // duplicate mode carry several monitors; an output without a monitor still gets one row.
    public static List<object[]> GetDisplays()
    {
        return CollectDisplays(EnumDisplayDevices, EnumDisplaySettings);
    }

    public static List<object[]> CollectDisplays(DeviceEnumerator enumDevices, SettingsReader readSettings)
    {
        List<object[]> rows = new List<object[]>();
        for (uint number = 0; ; number++)
        {
            DISPLAY_DEVICE output = new DISPLAY_DEVICE();
            output.cb = Marshal.SizeOf(typeof(DISPLAY_DEVICE));
            if (!enumDevices(null, number, ref output, 0))
            {
                break;
            }
            if ((output.StateFlags & AttachedToDesktop) == 0)
            {
                continue;
            }
            DEVMODE mode = new DEVMODE();
            mode.dmSize = (short)Marshal.SizeOf(typeof(DEVMODE));
            bool haveMode = readSettings(output.DeviceName, CurrentSettings, ref mode);
            int width = haveMode ? mode.dmPelsWidth : 0;
            int height = haveMode ? mode.dmPelsHeight : 0;
            int frequency = haveMode ? mode.dmDisplayFrequency : 0;
            bool primary = (output.StateFlags & PrimaryDevice) != 0;
            int added = 0;
            for (uint monitorNumber = 0; monitorNumber < MaxMonitorsPerOutput; monitorNumber++)
            {
                DISPLAY_DEVICE monitor = new DISPLAY_DEVICE();
                monitor.cb = Marshal.SizeOf(typeof(DISPLAY_DEVICE));
                if (!enumDevices(output.DeviceName, monitorNumber, ref monitor, DeviceInterfaceName))
                {
                    break;
                }
                // Further entries may be monitors that were once connected to this output.
                if (monitorNumber > 0 && (monitor.StateFlags & MonitorActive) == 0)
                {
                    continue;
                }
                rows.Add(new object[] { output.DeviceName, output.DeviceString, primary, width, height, frequency, monitor.DeviceString ?? "", monitor.DeviceID ?? "" });
                added++;
            }
            if (added == 0)
            {
                rows.Add(new object[] { output.DeviceName, output.DeviceString, primary, width, height, frequency, "", "" });
            }
        }
        return rows;
    }
}
'@

function Initialize-DisplayApi {
    if ($null -ne ('DispApi' -as [type])) {
        return $true
    }
    # Compiling takes a second or more: past the run's deadline it counts as a skipped source.
    if ((Get-SourceTimeoutMs) -le 0) {
        return $false
    }
    try {
        Add-Type -TypeDefinition $script:DispApiSource -ErrorAction Stop
        return $true
    } catch {
        return $false
    }
}

function Get-DisplayDevices {
    if (-not (Initialize-DisplayApi)) {
        return $null
    }
    try {
        $displayType = 'DispApi' -as [type]
        $rows = $displayType::GetDisplays()
        $devices = [System.Collections.Generic.List[object]]::new()
        foreach ($row in $rows) {
            if ($null -eq $row) {
                continue
            }
            $values = @($row)
            [void]$devices.Add([pscustomobject]@{
                deviceName = [string]$values[0]
                adapterName = [string]$values[1]
                primary = [bool](To-TruthOrNull $values[2])
                width = To-IntOrNull $values[3]
                height = To-IntOrNull $values[4]
                refreshHz = To-IntOrNull $values[5]
                monitorName = [string]$values[6]
                monitorId = [string]$values[7]
            })
        }
        return , $devices
    } catch {
        return $null
    }
}
#endregion
