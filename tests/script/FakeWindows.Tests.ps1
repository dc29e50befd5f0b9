# The fake Windows itself, loaded into this session, and the script's program helpers on it.
BeforeAll {
    . "$PSScriptRoot/FakeScan.ps1"
    $machine = New-FakeMachine -Data ([ordered]@{
            admin = $true
            env = @{ SYSTEMROOT = 'C:\WINDOWS'; ComSpec = 'C:\WINDOWS\system32\cmd.exe'; USERPROFILE = 'C:\Users\dev' }
            folders = @{ System = 'C:\WINDOWS\system32' }
            cim = [ordered]@{
                'ROOT\CIMV2:Win32_NetworkAdapter' = @(
                    @{ Name = 'Wi-Fi'; PhysicalAdapter = $true; Index = 1 }
                    @{ Name = 'Loopback'; PhysicalAdapter = $false; Index = 2 }
                    @{ Name = 'Ethernet'; PhysicalAdapter = $true; Index = 3 })
                'root/cimv2:Win32_OperatingSystem' = @(@{ LastBootUpTime = '/Date(1700000000000)/'; InstallDate = '20240601083000.000000+480' })
                'root/cimv2:Win32_BIOS' = @{ delayMs = 8000; instances = @(@{ SerialNumber = 'late' }) }
                'root/wmi:WmiMonitorID' = @{ fault = 'denied' }
            }
            registry = [ordered]@{
                'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Git_is1' = @{ DisplayName = 'Git'; DisplayVersion = '2.45.1' }
                'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{empty}' = @{}
                'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Node' = @{ DisplayName = 'Node.js'; EstimatedSize = 5000000000; Codes = @('a', 'b') }
                'HKLM:\SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}\0000' = @{ 'HardwareInformation.qwMemorySize' = @{ type = 'qword'; value = 8589934592 } }
                'HKLM:\HARDWARE\DESCRIPTION\System\CentralProcessor\0' = [ordered]@{
                    FeatureSet = @{ type = 'dword'; value = 4294967295 }; Platform = @{ type = 'dword'; value = 2147483648 }; Update = @{ type = 'dword'; value = 7 } }
                'HKLM:\SOFTWARE\Tool' = [ordered]@{
                    Expanded = @{ type = 'expand'; value = '%userprofile%\.dotnet;%SystemRoot%\System32' }
                    Unknown = @{ type = 'expand'; value = '%NOWHERE%\bin;100%' }
                    Plain = '%USERPROFILE%\.dotnet' }
            }
            files = [ordered]@{
                'C:\Program Files\dotnet\shared\Microsoft.NETCore.App\8.0.6' = @{ folder = $true }
                'C:\WINDOWS\System32\winsqlite3.dll' = @{ version = '3.43.2' }
                'C:\ProgramData\Tool\state.json' = @{ text = "{`"name`": `"中文`"}`r`nsecond line" }
            }
            commands = @{ 'git.exe' = 'C:\Program Files\Git\cmd\git.exe'; 'wsl.exe' = 'C:\WINDOWS\system32\wsl.exe'; 'py.exe' = 'C:\WINDOWS\py.exe' }
            programs = [ordered]@{
                'git.exe --version' = @{ stdout = "git version 2.45.1.windows.1`n" }
                'java.exe -version' = @{ stderr = "java version `"17.0.2`"`n"; exitCode = 0 }
                'wsl.exe -l -q' = @{ stdout = "Ubuntu`r`n"; exitCode = 0 }
                'slow.exe' = @{ stdout = 'late'; delayMs = 10000 }
                'failing.exe' = @{ stderr = 'broken'; exitCode = 3 }
                'odd.exe' = @{ stdout = "C:\new\t 100% `$HOME \c `"q`" 中文`0end`r`n"; stderr = ('x' * 70000) }
                'C:\WINDOWS\system32\cmd.exe /d /c ""C:\tools\mvn.cmd" -v"' = @{ stdout = 'Apache Maven 3.9.6' }
            }
            cmdlets = @{
                'Get-Process' = @(@{ ProcessName = 'Docker Desktop' }, @{ ProcessName = 'explorer' })
                'Get-TimeZone' = [ordered]@{ delayMs = 400; Id = 'China Standard Time' }
                'Get-MpComputerStatus' = [ordered]@{ delayMs = 600000; RealTimeProtectionEnabled = $true }
            }
            net = @{ echo = 9; tcp = $false; dns = 'timeout' }
            cpuFeatures = @(10, 38)
            displays = @(
                , @('\\.\DISPLAY1', 'Intel(R) UHD Graphics', $true, 1920, 1080, 60, 'Generic PnP Monitor', 'MONITOR\BOE0867\{4d36e96e}')
                @{ deviceName = '\\.\DISPLAY2'; deviceString = 'Intel(R) UHD Graphics'; primary = $false; width = 2560; height = 1440; refreshHz = 144; monitorName = 'DELL U2723QE'; monitorId = 'MONITOR\DELA1F3\{4d36e96e}' })
        })
    Use-FakeMachine -Machine $machine
    . "$PSScriptRoot/Import-ScanFunctions.ps1"
}

AfterAll {
    Remove-Module VelmarFakeWindows -ErrorAction Ignore
    foreach ($name in @('git.exe', 'java.exe', 'wsl.exe', 'slow.exe', 'failing.exe', 'odd.exe')) {
        Remove-Item -LiteralPath "Function:\$name" -ErrorAction Ignore
    }
}

Describe 'management classes' {
    It 'applies the filter and matches namespaces in any spelling' {
        $found = @(Get-CimSafe -Class 'Win32_NetworkAdapter' -Filter 'PhysicalAdapter=True')
        $found.Name | Should -Be @('Wi-Fi', 'Ethernet')
        (Get-CimOne -Class 'Win32_NetworkAdapter' -Filter '   ').Name | Should -Be 'Wi-Fi'
    }

    It 'gives both date forms as date-times' {
        $os = Get-CimOne -Class 'Win32_OperatingSystem'
        $os.LastBootUpTime | Should -Be ([DateTimeOffset]::FromUnixTimeMilliseconds(1700000000000).LocalDateTime)
        $os.InstallDate.ToUniversalTime() | Should -Be ([datetime]'2024-06-01T00:30:00')
        Cim-Date '20240601083000.000000+480' | Should -Be $os.InstallDate
    }

    It 'fails a late answer at the operation time-out, at that moment' {
        $clock = [System.Diagnostics.Stopwatch]::StartNew()
        Get-CimSafe -Class 'Win32_BIOS' -TimeoutSec 1 | Should -BeNullOrEmpty
        $clock.ElapsedMilliseconds | Should -BeLessThan 6000
        { Get-CimInstance -ClassName Win32_BIOS -OperationTimeoutSec 1 -ErrorAction Stop } | Should -Throw '*timed out*'
        { Get-CimInstance -ClassName WmiMonitorID -Namespace root/wmi -ErrorAction Stop } | Should -Throw 'Access denied*'
    }

    It 'answers in a fresh runspace, as the background query runs' {
        $runspace = [PowerShell]::Create()
        [void]$runspace.AddScript("(Get-CimInstance -ClassName Win32_NetworkAdapter -Filter 'Index = 3').Name")
        $runspace.Invoke() | Should -Be 'Ethernet'
        $runspace.Dispose()
    }
}

Describe 'registry and files' {
    It 'reads values with their kinds, and fails a missing key' {
        Get-RegValue 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Git_is1' 'DisplayVersion' | Should -Be '2.45.1'
        $node = Get-RegItem 'Registry::HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Node'
        $node.EstimatedSize | Should -BeOfType [long]
        , $node.Codes | Should -BeOfType [string[]]
        Get-RegValue 'HKLM:\SOFTWARE\Nowhere' 'X' 'fallback' | Should -Be 'fallback'
        { Get-ItemProperty -LiteralPath 'HKLM:\SOFTWARE\Nowhere' -ErrorAction Stop } | Should -Throw "Cannot find path*"
    }

    It 'lists subkeys in file order, through a wildcard and as key objects' {
        $uninstall = 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
        (Get-ChildItem -LiteralPath $uninstall).PSChildName | Should -Be @('Git_is1', '{empty}', 'Node')
        (Get-ItemProperty -Path "$uninstall\*").DisplayName | Should -Be @('Git', 'Node.js')
        (Get-ChildItem -LiteralPath $uninstall | Get-ItemProperty).DisplayName | Should -Be @('Git', 'Node.js')
        (Get-Item -LiteralPath "$uninstall\Git_is1").GetValue('DisplayName') | Should -Be 'Git'
        Test-Path -LiteralPath 'HKLM:\SOFTWARE\Microsoft' | Should -BeTrue
        Test-Path -LiteralPath "$uninstall\Git_is1\DisplayName" | Should -BeFalse
    }

    It 'gives a dword as Windows does, in its Int32 view, also above 0x7FFFFFFF' {
        $key = 'HKLM:\HARDWARE\DESCRIPTION\System\CentralProcessor\0'
        $values = Get-RegItem $key
        @($values.FeatureSet, $values.Platform, $values.Update) | Should -Be @(-1, [int]::MinValue, 7)
        $values.Platform | Should -BeOfType [int]
        Get-LocalMachineValue 'HARDWARE\DESCRIPTION\System\CentralProcessor\0' 'FeatureSet' | Should -Be -1
    }

    It 'gives <Name> as Windows reads it' -TestCases @(
        @{ Name = 'an expandable text, its names in any letter case, expanded'; Value = 'Expanded'; Read = 'C:\Users\dev\.dotnet;C:\WINDOWS\System32' }
        @{ Name = 'an expandable text with names the environment lacks'; Value = 'Unknown'; Read = '%NOWHERE%\bin;100%' }
        @{ Name = 'a plain text'; Value = 'Plain'; Read = '%USERPROFILE%\.dotnet' }
    ) {
        Get-RegValue 'HKLM:\SOFTWARE\Tool' $Value | Should -BeExactly $Read
        Get-LocalMachineValue 'SOFTWARE\Tool' $Value | Should -BeExactly $Read
    }

    It 'answers the .NET registry reads from the same table' {
        $class = 'SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}'
        Get-LocalMachineSubKeyNames $class | Should -Be @('0000')
        Get-LocalMachineValue "$class\0000" 'HardwareInformation.qwMemorySize' | Should -BeOfType [long]
        Get-LocalMachineSubKeyNames 'SOFTWARE\Nowhere' | Should -BeNullOrEmpty
    }

    It 'knows files and their folders by Windows rules' {
        Test-Path -LiteralPath 'c:\windows\system32\WINSQLITE3.DLL' -PathType Leaf | Should -BeTrue
        Test-Path -LiteralPath 'C:\Program Files\dotnet\shared' -PathType Container | Should -BeTrue
        Test-Path -LiteralPath 'C:\Program Files\Git\cmd\git.exe' | Should -BeTrue
        Test-Path -LiteralPath 'D:\anything' | Should -BeFalse
        Get-ChildItem -LiteralPath 'C:\Program Files\dotnet\shared' -Directory -Name | Should -Be 'Microsoft.NETCore.App'
        (Get-Item -LiteralPath 'C:\WINDOWS\System32\winsqlite3.dll').VersionInfo.FileVersion | Should -Be '3.43.2'
        Join-Path 'C:\Program Files' 'dotnet\shared' | Should -Be 'C:\Program Files\dotnet\shared'
        Split-Path 'C:\Program Files\Git\cmd\git.exe' -Parent | Should -Be 'C:\Program Files\Git\cmd'
        Test-Path -LiteralPath $PSScriptRoot | Should -BeTrue
    }

    It 'gives a file''s recorded text, its length in UTF-8 bytes, and fails a file without one' {
        $file = 'C:\ProgramData\Tool\state.json'
        Get-Content -LiteralPath $file -Raw -Encoding UTF8 | Should -BeExactly "{`"name`": `"中文`"}`r`nsecond line"
        @(Get-Content -LiteralPath $file) | Should -Be @('{"name": "中文"}', 'second line')
        (Get-Item -LiteralPath $file).Length | Should -Be 31
        { Get-Content -LiteralPath 'C:\WINDOWS\System32\winsqlite3.dll' -ErrorAction Stop } | Should -Throw '*denied*'
        { Get-Content -LiteralPath 'C:\ProgramData\Tool\other.json' -ErrorAction Stop } | Should -Throw '*does not exist*'
        Get-Content -LiteralPath (Join-Path $PSScriptRoot 'FakeScan.ps1') -TotalCount 1 | Should -BeLike '# Helpers*'
    }

    It 'sets the environment in Windows spelling' {
        $env:SystemRoot | Should -Be 'C:\WINDOWS'
        $env:COMSPEC | Should -Be 'C:\WINDOWS\system32\cmd.exe'
    }
}

Describe 'programs' {
    BeforeEach {
        # A fresh run: the 6,500 ms mark and the deadline count from here.
        $script:TotalSw = [System.Diagnostics.Stopwatch]::StartNew()
    }

    It 'runs a recorded command line with both pipes and its exit code' {
        $run = Invoke-Program -FilePath 'C:\Program Files\Git\cmd\git.exe' -ArgumentText '--version'
        $run.Output | Should -Be "git version 2.45.1.windows.1`n"
        $run.ExitCode | Should -Be 0
        $failed = Invoke-Program -FilePath 'failing.exe'
        $failed.Error | Should -Be 'broken'
        $failed.ExitCode | Should -Be 3
        Invoke-CommandText 'java.exe' @('-version') 30000 | Should -Be "java version `"17.0.2`"`n"
    }

    It 'passes every byte of an output, however long' {
        $run = Invoke-Program -FilePath 'odd.exe'
        $run.Output | Should -BeExactly "C:\new\t 100% `$HOME \c `"q`" 中文`0end`r`n"
        $run.Error | Should -BeExactly ('x' * 70000)
    }

    It 'kills a program at its limit and gives null' {
        $clock = [System.Diagnostics.Stopwatch]::StartNew()
        Invoke-Program -FilePath 'slow.exe' -TimeoutMs 300 | Should -BeNullOrEmpty
        $clock.ElapsedMilliseconds | Should -BeLessThan 8000
    }

    It 'decodes in the encoding asked for' {
        (Invoke-Program -FilePath 'wsl.exe' -ArgumentText '-l -q' -Encoding ([System.Text.Encoding]::Unicode)).Output | Should -Be "Ubuntu`r`n"
    }

    It 'runs batch files through the command interpreter' {
        Invoke-CommandText 'C:\tools\mvn.cmd' @('-v') 30000 | Should -Be 'Apache Maven 3.9.6'
    }

    It 'gives null for a program that is not there' {
        Invoke-CommandText 'C:\nowhere\tool.exe' @('--version') 2>$null | Should -BeNullOrEmpty
    }

    It 'answers a program called by name as PowerShell would' {
        $merged = @(java.exe -version 2>&1)
        [string]$merged[0] | Should -Be 'java version "17.0.2"'
        @(java.exe -version 2>$null).Count | Should -Be 0
        $lines = @(wsl.exe -l -q)
        $lines | Should -Be @('Ubuntu')
        $null = failing.exe 2>$null
        $LASTEXITCODE | Should -Be 3
    }

    # The machine runs elevated: the runner gives that PowerShell System32 alone as its PATH.
    It 'finds programs only as the machine has them, elevated only in System32' {
        (Get-Command 'wsl.exe' -ErrorAction SilentlyContinue).Source | Should -Be 'C:\WINDOWS\system32\wsl.exe'
        Get-Command 'py.exe' -ErrorAction SilentlyContinue | Should -BeNullOrEmpty
        Get-Command 'git.exe' -ErrorAction SilentlyContinue | Should -BeNullOrEmpty
        Get-Command 'bash' -CommandType Application -ErrorAction SilentlyContinue | Should -BeNullOrEmpty
        (Get-Command 'Get-Date').CommandType | Should -Be 'Cmdlet'
    }
}

Describe 'cmdlets, probes and elevation' {
    It 'filters recorded processes by name' {
        (Get-Process -Name 'Docker*').ProcessName | Should -Be 'Docker Desktop'
        @(Get-Process -Name 'nginx' -ErrorAction SilentlyContinue).Count | Should -Be 0
        { Confirm-SecureBootUEFI -ErrorAction Stop } | Should -Throw '*not recognized*'
    }

    It 'answers a delayed cmdlet late, and the script''s bounded call gives up on one that hangs' {
        $clock = [System.Diagnostics.Stopwatch]::StartNew()
        $zone = Get-TimeZone
        $clock.ElapsedMilliseconds | Should -BeGreaterOrEqual 400
        $zone.Id | Should -Be 'China Standard Time'
        $zone.PSObject.Properties['delayMs'] | Should -BeNullOrEmpty
        $script:TotalSw = [System.Diagnostics.Stopwatch]::StartNew()
        $clock.Restart()
        Invoke-QueryCmdlet -Name 'Get-MpComputerStatus' -TimeoutSec 2 | Should -BeNullOrEmpty
        $clock.ElapsedMilliseconds | Should -BeLessThan 5000
    }

    It 'answers the probes and the elevation seam' {
        Send-EchoProbe -Address '223.5.5.5' -TimeoutMs 1500 | Should -Be 9
        { Test-TcpProbe -Address '223.5.5.5' -Port 443 -TimeoutMs 1500 } | Should -Throw
        $clock = [System.Diagnostics.Stopwatch]::StartNew()
        Test-DnsProbe -HostName 'www.example.cn' -TimeoutMs 200 | Should -BeFalse
        $clock.ElapsedMilliseconds | Should -BeGreaterOrEqual 200
        Test-ProcessElevated | Should -BeTrue
        Get-SystemFolderPath -Folder 'System' | Should -Be 'C:\WINDOWS\system32'
        Get-SystemFolderPath -Folder 'SystemX86' | Should -Be ''
    }
}

Describe 'the compiled helper types' {
    It 'answers the processor features and the display rows of the machine' {
        [CpuFeat]::IsProcessorFeaturePresent(38) | Should -BeTrue
        [CpuFeat]::IsProcessorFeaturePresent(40) | Should -BeFalse
        $rows = @([DispApi]::GetDisplays())
        $rows.Count | Should -Be 2
        $rows[0][3] | Should -Be 1920
        $rows[1][0] | Should -Be '\\.\DISPLAY2'
        $rows[1][2] | Should -BeFalse
        $rows[1][5] | Should -Be 144
    }

    It 'are compiled once into the cache, and again over a damaged file' {
        # PowerShell itself lies in the usual cache; only its process gets the new one. A machine
        # without stand-ins needs only the module's own reader.
        $cache = Join-Path (Get-FakeTempFolder) 'cache'
        $folder = Join-Path $cache 'velmar/fake-windows'
        $module = Join-Path $script:RepoRoot 'dev/fake-windows/VelmarFakeWindows/VelmarFakeWindows.psd1'
        $start = '. "$1/dev/pwsh-paths"; XDG_CACHE_HOME=$2 exec "$velmar_pwsh" -NoProfile -NonInteractive -Command "$3"'
        $use = @('-c', $start, 'bash', $script:RepoRoot, $cache, "Import-Module '$module'; (Get-FakeMachine).Admin")
        $environment = @{ VELMAR_FAKE_MACHINE = (New-FakeMachine -Data @{ admin = $true }) }
        $first = Invoke-Captured '/bin/bash' $use $environment
        $first.Stdout.Trim() | Should -Be 'True'
        $files = @(Get-ChildItem -LiteralPath $folder -Name)
        $files | Should -HaveCount 1
        $files[0] | Should -BeLike 'MachineFile-????????????????.dll'
        $compiled = Join-Path $folder $files[0]
        [System.IO.File]::WriteAllText($compiled, 'damaged')
        $again = Invoke-Captured '/bin/bash' $use $environment
        $again.Stdout.Trim() | Should -Be 'True'
        $again.Stderr | Should -BeNullOrEmpty
        (Get-Item -LiteralPath $compiled).Length | Should -BeGreaterThan 1000
        @(Get-ChildItem -LiteralPath $folder -Name) | Should -HaveCount 1
    }

    It 'include the script''s own, compiled through the cache unless the machine records Add-Type' {
        $source = 'public static class FakeCacheProbe { public static int Answer() { return 42; } }'
        Add-Type -TypeDefinition $source -ErrorAction Stop
        [FakeCacheProbe]::Answer() | Should -Be 42
        $compiled = & (Get-Module VelmarFakeWindows) { Get-CompiledTypePath 'Script' $args[0] } $source
        Test-Path -LiteralPath $compiled | Should -BeTrue
        try {
            Use-FakeMachine (New-FakeMachine -Data @{ cmdlets = @{ 'Add-Type' = @{ throws = 'no compiler here' } } })
            { Add-Type -TypeDefinition 'public class NeverBuilt { }' -ErrorAction Stop } | Should -Throw 'no compiler here'
        } finally {
            Use-FakeMachine $machine
        }
    }

    It 'keeps its answers while the background query''s runspace loads the same machine' {
        $added = [object[]]@('\\.\DISPLAY9', 'in use', $false, 800, 600, 60, '', '')
        [DispApi]::Rows.Add($added)
        try {
            $runspace = [PowerShell]::Create()
            [void]$runspace.AddScript("@(Get-CimInstance -ClassName Win32_NetworkAdapter).Count")
            $runspace.Invoke() | Should -Be 3
            $runspace.Dispose()
            @([DispApi]::GetDisplays()).Count | Should -Be 3
        } finally {
            [void][DispApi]::Rows.Remove($added)
        }
    }
}

Describe 'machine files that cannot be read' {
    It 'names the file and the place for <Name>' -TestCases @(
        @{ Name = 'broken JSON'; Text = "{`n  `"cim`": { `"x`": [ }`n}"; Expected = '*is not valid JSON*line 2, position*' }
        @{ Name = 'an unknown key'; Text = '{"registy": {}}'; Expected = '*at registy: unknown key*' }
        @{ Name = 'an unknown fault'; Text = '{"cim": {"root/cimv2:Win32_BIOS": {"fault": "hang"}}}'; Expected = "*at cim.'root/cimv2:Win32_BIOS'.fault: 'hang' is not one of*" }
        @{ Name = 'a class without namespace'; Text = '{"cim": {"Win32_BIOS": []}}'; Expected = "*at cim.'Win32_BIOS': a key is*" }
        @{ Name = 'a registry path without hive'; Text = '{"registry": {"SOFTWARE\\X": {}}}'; Expected = "*at registry.'SOFTWARE\X': a key path starts with*" }
        @{ Name = 'an unknown program key'; Text = '{"programs": {"a.exe": {"out": "x"}}}'; Expected = "*at programs.'a.exe'.out: unknown key*" }
        @{ Name = 'a dword beyond 32 bits'; Text = '{"registry": {"HKLM:\\X": {"v": {"type": "dword", "value": 4294967296}}}}'; Expected = "*at registry.'HKLM:\X'.'v': a dword is a whole number from 0 to 4294967295*" }
        @{ Name = 'a cmdlet delay that is no number'; Text = '{"cmdlets": {"Get-TimeZone": {"delayMs": "soon"}}}'; Expected = "*at cmdlets.'Get-TimeZone'.delayMs: expected a whole number of milliseconds*" }
        @{ Name = 'a negative dword'; Text = '{"registry": {"HKLM:\\X": {"v": {"type": "dword", "value": -1}}}}'; Expected = "*a dword is a whole number from 0 to 4294967295*" }
        @{ Name = 'an unknown system folder'; Text = '{"folders": {"Windows": "C:\\WINDOWS"}}'; Expected = '*at folders.Windows: unknown folder*' }
    ) {
        $path = Join-Path (Get-FakeTempFolder) 'bad-machine.json'
        Set-Content -LiteralPath $path -Value $Text
        $fake = Get-Module VelmarFakeWindows
        { & $fake { Read-Machine $args[0] } $path } | Should -Throw "fake-windows: machine file $path*"
        { & $fake { Read-Machine $args[0] } $path } | Should -Throw $Expected
    }
}
