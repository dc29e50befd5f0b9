# The same sections on small variants of the recorded machines of tests/machines, each made to
# show one path: a missing system name, an unknown TPM, duplicate mode, a failing display API,
# a failing processor class.
BeforeAll {
    . "$PSScriptRoot/FakeScan.ps1"
    $script:MachineFolder = Join-Path $PSScriptRoot '../machines'
}

Describe 'variants of the recorded machines' {
    BeforeAll {
        $script:CurrentVersionKey = 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion'
        function Invoke-Variant {
            param([string]$Base, [hashtable]$Data)
            $run = Invoke-FakeScript -Machine (New-FakeMachine -Base (Join-Path $script:MachineFolder "$Base.json") -Data $Data)
            $run.ExitCode | Should -Be 0
            return $run.Report
        }
    }

    It 'names the system unknown, with a warning, when neither the management class nor the registry names it' {
        $report = Invoke-Variant 'sample' @{
            cim = @{ 'root/cimv2:Win32_OperatingSystem' = $null }
            registry = @{ $CurrentVersionKey = @{ CurrentBuildNumber = '22631'; UBR = 2861 } }
        }
        $report.system.caption | Should -Be '未知系统'
        $report.system.osName | Should -Be '未知系统'
        $report.system.build | Should -Be '22631'
        # Without the major and minor numbers the version comes from the process.
        $report.system.version | Should -Be '10.0.22631.0'
        @($report.meta.warnings) | Should -Contain '未能读取操作系统信息，已用环境变量兜底'
    }

    It 'warns that the TPM is unknown when nothing tells of one' {
        $report = Invoke-Variant 'sample' @{
            admin = $false
            registry = @{ 'HKLM:\SYSTEM\CurrentControlSet\Enum\ACPI\MSFT0101' = $null; 'HKLM:\SYSTEM\CurrentControlSet\Services\TPM' = $null }
        }
        $report.motherboard.tpmVersion | Should -BeNullOrEmpty
        $report.motherboard.tpmEnabled | Should -BeNullOrEmpty
        $report.security.tpm | Should -BeNullOrEmpty
        @($report.meta.warnings) | Should -Contain 'TPM 状态无法判定：需要管理员权限或该设备不支持'
    }

    It 'keeps both monitors of one output in duplicate mode' {
        $projector = 'DISPLAY\EPS0C2A\5&4d5e6f70&0&UID4358_0'
        $report = Invoke-Variant 'sample' @{
            cim = @{
                'root/wmi:WmiMonitorID' = @(
                    @{ InstanceName = 'DISPLAY\AUO5F8D\4&2b1a7c3e&0&UID8388688_0'; ManufacturerName = @(65, 85, 79, 0); UserFriendlyName = @(0, 0) }
                    @{ InstanceName = $projector; ManufacturerName = @(69, 80, 83, 0); UserFriendlyName = @(69, 80, 83, 79, 78, 32, 80, 74, 0) })
            }
            displays = @(
                @{ deviceName = '\\.\DISPLAY1'; deviceString = 'Intel(R) Iris(R) Xe Graphics'; primary = $true; width = 1920; height = 1080; refreshHz = 60
                    monitorName = '通用即插即用监视器'; monitorId = '\\?\DISPLAY#AUO5F8D#4&2b1a7c3e&0&UID8388688#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}' }
                @{ deviceName = '\\.\DISPLAY1'; deviceString = 'Intel(R) Iris(R) Xe Graphics'; primary = $true; width = 1920; height = 1080; refreshHz = 60
                    monitorName = 'Generic PnP Monitor'; monitorId = '\\?\DISPLAY#EPS0C2A#5&4d5e6f70&0&UID4358#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7}' })
        }
        @($report.displays.name) | Should -Be @('AUO 显示器', 'EPSON PJ')
        @($report.displays.manufacturer) | Should -Be @('AUO', 'EPS')
        @($report.displays.resolution) | Should -Be @('1920x1080', '1920x1080')
    }

    It 'falls back to the monitor classes when the display API fails' {
        $report = Invoke-Variant 'desktop-2014' @{ displays = @{ throws = 'Unable to load DLL user32.dll' } }
        @($report.displays.name) | Should -Be @('DELL P2414H', 'ROG PG279Q')
        @($report.displays.primary) | Should -Be @($true, $false)
        # The first desktop monitor record names the primary one; it takes the system's mode.
        @($report.displays.resolution) | Should -Be @('1920x1080', $null)
        @($report.displays.sizeInch) | Should -Be @(24.0, 27.2)
        $report.system.resolution | Should -Be '1920x1080'
    }

    It 'warns when no display is found at all, keeping the controller mode' {
        $report = Invoke-Variant 'vm-hyperv' @{ displays = @{ throws = 'Unable to load DLL user32.dll' } }
        @($report.displays).Count | Should -Be 0
        $report.system.resolution | Should -Be '1920x1080'
        @($report.meta.warnings) | Should -Contain '未能读取显示器信息，显示相关字段已置为 null / 空数组'
    }

    It 'names an ARM processor maker from the registry, never AMD, when the processor class fails' {
        $report = Invoke-Variant 'laptop-arm64' @{ cim = @{ 'root/cimv2:Win32_Processor' = @{ fault = 'denied' } } }
        $report.cpu.brand | Should -Be 'Snapdragon(R) X Elite - X1E80100 - Qualcomm(R) Oryon(TM) CPU'
        $report.cpu.vendor | Should -Be 'Qualcomm Technologies Inc'
        $report.cpu.baseMhz | Should -Be 3417
        @($report.cpu.instructions).Count | Should -Be 0
        @($report.meta.warnings) | Should -Contain '未能从 WMI 读取处理器信息，已尝试注册表兜底'
    }

    It 'reads one value out of range as unread and keeps the rest of its section' {
        # Firmware tables write unsigned 32-bit values of 2^31 and more (4294967295: "unknown").
        $base = Get-Content -LiteralPath (Join-Path $script:MachineFolder 'sample.json') -Raw | ConvertFrom-Json -AsHashtable -DateKind String
        $cim = $base.cim
        $cim['root/cimv2:Win32_Processor'][0].MaxClockSpeed = 4294967295
        $cim['root/cimv2:Win32_Processor'][0].L2CacheSize = 4294967295
        $cim['root/cimv2:Win32_Processor'][0].NumberOfLogicalProcessors = 99999999999
        $cim['root/cimv2:Win32_PhysicalMemory'][0].Speed = 4294967295
        $cim['root/Microsoft/Windows/Storage:MSFT_StorageReliabilityCounter'][0].Wear = 4294967295
        $cim['root/cimv2:Win32_NetworkAdapter'][0].NetConnectionStatus = 4294967295
        $report = Invoke-Variant 'sample' @{ cim = $cim }
        $report.cpu.brand | Should -Be '11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz'
        $report.cpu.physicalCores | Should -Be 4
        $report.cpu.baseMhz | Should -BeNullOrEmpty
        $report.cpu.l2Bytes | Should -BeNullOrEmpty
        $report.cpu.logicalCores | Should -BeNullOrEmpty
        @($report.memory.modules.ratedMhz) | Should -Be @($null, 3200)
        @($report.disks).Count | Should -Be 1
        $report.disks[0].healthPct | Should -BeNullOrEmpty
        $report.disks[0].model | Should -Not -BeNullOrEmpty
        @($report.network.adapters.name) | Should -Be @('Intel(R) Wi-Fi 6 AX201 160MHz')
        $report.network.adapters[0].connected | Should -BeFalse
        @($report.meta.warnings | Where-Object { $_ -like '采集项*失败*' }) | Should -BeNullOrEmpty
    }

    It 'reads an empty registry number as unread: UAC unknown, Secure Boot from the firmware' {
        $report = Invoke-Variant 'sample' @{
            registry = @{
                'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System' = @{ EnableLUA = ''; ConsentPromptBehaviorAdmin = 5 }
                'HKLM:\SYSTEM\CurrentControlSet\Control\SecureBoot\State' = @{ UEFISecureBootEnabled = '' }
            }
        }
        $report.security.uac | Should -BeNullOrEmpty
        # Elevated, Confirm-SecureBootUEFI answers in place of the empty value.
        $report.security.secureBoot | Should -BeTrue
    }

    It 'keeps the calendar date of a BIOS and a driver released at midnight UTC, west of UTC' {
        $base = Get-Content -LiteralPath (Join-Path $script:MachineFolder 'sample.json') -Raw | ConvertFrom-Json -AsHashtable -DateKind String
        $cim = $base.cim
        $cim['root/cimv2:Win32_BIOS'][0].ReleaseDate = '20220711000000.000000+000'
        $cim['root/cimv2:Win32_VideoController'][0].DriverDate = '20230611000000.000000+000'
        $zone = $env:TZ
        try {
            $env:TZ = 'America/Los_Angeles'
            $report = Invoke-Variant 'sample' @{ cim = $cim }
        } finally {
            $env:TZ = $zone
        }
        $report.motherboard.biosDate | Should -BeLike '2022-07-11T00:00:00-0?:00'
        $report.gpus[0].driverDate | Should -BeLike '2023-06-11T00:00:00-0?:00'
    }
}
