# The verdict and the score of whole machines, through the fake Windows.
BeforeAll {
    . "$PSScriptRoot/FakeScan.ps1"

    $script:CheckIds = @(
        'c.arch.cpu64', 'c.cpu.model', 'c.cpu.cores', 'c.cpu.clock', 'c.mem.size', 'c.disk.space', 'c.fw.uefi',
        'c.fw.secureboot', 'c.fw.tpm', 'c.gfx.dx12', 'c.gfx.wddm', 'c.display.basic', 'c.cpu.sse42', 'c.disk.gpt',
        'c.os.version', 'gpu.driver', 'gpu.driverAge')

    # A recorded machine on a fixed day (1 December 2024) and without its boot time, so that the
    # driver's age and the uptime points do not change with the day the test runs.
    # -Data changes the machine further (tables entry by entry, as New-FakeMachine merges them).
    function Invoke-MachineOnFixedDay {
        param([string]$Name, [hashtable]$Data = @{})
        $file = Join-Path $PSScriptRoot "../machines/$Name.json"
        $base = Get-Content -LiteralPath $file -Raw | ConvertFrom-Json -AsHashtable -DateKind String
        $os = @($base.cim['root/cimv2:Win32_OperatingSystem'])
        foreach ($record in $os) {
            [void]$record.Remove('LastBootUpTime')
        }
        $machine = New-FakeMachine -Base $file -Data @{ now = '2024-12-01T10:00:00'; cim = @{ 'root/cimv2:Win32_OperatingSystem' = $os } }
        if ($Data.Count -gt 0) {
            $machine = New-FakeMachine -Base $machine -Data $Data
        }
        $run = Invoke-FakeScript -Machine $machine
        $run.ExitCode | Should -Be 0
        return $run.Report
    }

    function Get-Statuses {
        param($Report)
        $statuses = @{}
        foreach ($item in $Report.compat.items) {
            $statuses[$item.id] = $item.status
        }
        return $statuses
    }
}

Describe 'recorded machines' {
    BeforeAll {
        $script:Reports = @{}
        foreach ($name in @('sample', 'desktop-2014', 'laptop-arm64')) {
            $script:Reports[$name] = Invoke-MachineOnFixedDay $name
        }
    }

    It '<Name> has seventeen items in order, five parts, and the verdict <Verdict>' -TestCases @(
        @{ Name = 'sample'; Verdict = 'ok'; Counts = @(17, 0, 0, 0) }
        @{ Name = 'desktop-2014'; Verdict = 'blocked'; Counts = @(10, 4, 2, 1) }
        @{ Name = 'laptop-arm64'; Verdict = 'warn'; Counts = @(15, 1, 0, 1) }
    ) {
        $report = $script:Reports[$Name]
        @($report.compat.items | ForEach-Object { $_.id }) | Should -Be $script:CheckIds
        @($report.score.parts | ForEach-Object { $_.key }) | Should -Be @('cpu', 'memory', 'storage', 'gpu', 'system')
        $report.compat.verdict | Should -BeExactly $Verdict
        @($report.compat.passCount, $report.compat.warnCount, $report.compat.failCount, $report.compat.unknownCount) | Should -Be $Counts
    }

    It '<Name>: <Id> is <Status>' -TestCases @(
        @{ Name = 'sample'; Id = 'c.cpu.model'; Status = 'pass' }
        @{ Name = 'sample'; Id = 'gpu.driverAge'; Status = 'pass' }
        @{ Name = 'desktop-2014'; Id = 'c.cpu.model'; Status = 'fail' }
        @{ Name = 'desktop-2014'; Id = 'c.fw.uefi'; Status = 'fail' }
        @{ Name = 'desktop-2014'; Id = 'c.os.version'; Status = 'warn' }
        @{ Name = 'laptop-arm64'; Id = 'c.arch.cpu64'; Status = 'pass' }
        @{ Name = 'laptop-arm64'; Id = 'c.cpu.sse42'; Status = 'unknown' }
        @{ Name = 'laptop-arm64'; Id = 'c.cpu.model'; Status = 'warn' }
    ) {
        (Get-Statuses $script:Reports[$Name])[$Id] | Should -BeExactly $Status
    }

    It '<Name> scores <Scores>, total <Total> (<Level>)' -TestCases @(
        # 16.25 + 18 + 25 + 8.25 + 14.55 = 82.1
        @{ Name = 'sample'; Scores = @(65, 90, 100, 55, 97); Total = 82; Level = 'good' }
        # 13.25 + 14.4 + 23.5 + 9 + 13.5 = 73.65
        @{ Name = 'desktop-2014'; Scores = @(53, 72, 94, 60, 90); Total = 74; Level = 'fair' }
        # 18 + 18 + 25 + 8.25 + 14.55 = 83.8
        @{ Name = 'laptop-arm64'; Scores = @(72, 90, 100, 55, 97); Total = 84; Level = 'good' }
    ) {
        $report = $script:Reports[$Name]
        @($report.score.parts | ForEach-Object { $_.score }) | Should -Be $Scores
        $report.score.total | Should -Be $Total
        $report.score.level | Should -BeExactly $Level
    }

    It '<Name> notes its <Key> part as <Note>' -TestCases @(
        @{ Name = 'sample'; Key = 'cpu'; Note = '4 核 8 线程 · Intel 第 11 代 · 基准 2803 MHz' }
        @{ Name = 'sample'; Key = 'memory'; Note = '15.7 GB DDR4 · 已用 55.6% · 双通道' }
        @{ Name = 'sample'; Key = 'gpu'; Note = 'Intel(R) Iris(R) Xe Graphics · 核芯显卡' }
        @{ Name = 'sample'; Key = 'system'; Note = '激活 已激活 · 安全启动 已开启 · 系统盘剩余 201.5 GB · 已运行 0 小时' }
        @{ Name = 'desktop-2014'; Key = 'cpu'; Note = '4 核 4 线程 · Intel 第 4 代 · 基准 3301 MHz' }
        # The GTX 960 gives the score, not the HD Graphics 4600 listed before it.
        @{ Name = 'desktop-2014'; Key = 'gpu'; Note = 'NVIDIA GeForce GTX 960 · 独立显卡' }
        @{ Name = 'laptop-arm64'; Key = 'cpu'; Note = '12 核 12 线程 · 其他处理器 · 基准 3417 MHz' }
    ) {
        ($script:Reports[$Name].score.parts | Where-Object { $_.key -eq $Key }).note | Should -BeExactly $Note
    }
}

Describe 'the 2021 laptop as real PCs vary it' {
    It '<Case>: <Id> is <Status> (<Actual>), verdict <Verdict>' -TestCases @(
        # 4 GB of which the graphics reserve more than 512 MiB: 3.49 GB usable.
        @{ Case = 'one 4 GB module, 3.49 GB usable'; Id = 'c.mem.size'; Status = 'pass'; Actual = '4 GB（已安装）'; Verdict = 'ok'; Data = @{
                cim = @{
                    'root/cimv2:Win32_PhysicalMemory' = @(@{ BankLabel = 'BANK 0'; DeviceLocator = 'Bottom-Slot 1(left)'; Manufacturer = 'Samsung'; Capacity = 4294967296; Speed = 3200; ConfiguredClockSpeed = 3200; SMBIOSMemoryType = 26; FormFactor = 12 })
                    'root/cimv2:Win32_ComputerSystem' = @(@{ Manufacturer = 'HP'; Model = 'HP EliteBook 840 G8 Notebook PC'; Domain = 'WORKGROUP'; TotalPhysicalMemory = 3747356426; HypervisorPresent = $true
                            NumberOfProcessors = 1; NumberOfLogicalProcessors = 8; SystemType = 'x64-based PC'; PCSystemType = 2 })
                }
            }
        }
        # Elevated, the TPM class answers with every property unread.
        @{ Case = 'a Win32_Tpm record that tells nothing'; Id = 'c.fw.tpm'; Status = 'pass'; Actual = 'TPM 2.0'; Verdict = 'ok'; Data = @{
                cim = @{ 'root/cimv2/security/microsofttpm:Win32_Tpm' = @(@{ SpecVersion = $null; IsEnabled_InitialValue = $null; IsActivated_InitialValue = $null; IsOwned_InitialValue = $null }) }
            }
        }
        # No firmware_type, no SecureBoot key, no bcdedit answer: Confirm-SecureBootUEFI says false.
        @{ Case = 'Confirm-SecureBootUEFI false, the mode read nowhere else'; Id = 'c.fw.secureboot'; Status = 'warn'; Actual = '未启用'; Verdict = 'warn'; Data = @{
                registry = @{ 'HKLM:\SYSTEM\CurrentControlSet\Control\SecureBoot' = $null; 'HKLM:\SYSTEM\CurrentControlSet\Control\SecureBoot\State' = $null }
                cmdlets = @{ 'Confirm-SecureBootUEFI' = $false }
            }
        }
    ) {
        $report = Invoke-MachineOnFixedDay 'sample' $Data
        $item = $report.compat.items | Where-Object { $_.id -eq $Id }
        $item.status | Should -BeExactly $Status
        $item.actual | Should -BeExactly $Actual
        $report.compat.verdict | Should -BeExactly $Verdict
        if ($Id -eq 'c.fw.secureboot') {
            (Get-Statuses $report)['c.fw.uefi'] | Should -BeExactly 'pass'
            $report.motherboard.firmwareMode | Should -BeExactly 'UEFI'
            $report.security.secureBoot | Should -BeFalse
        }
    }
}

Describe 'the clock of the rules' {
    It 'is the machine''s "now" under the fake Windows, and the real clock without one' -TestCases @(
        @{ Now = '2024-03-01T10:00:00'; Expected = [datetime]::new(2024, 3, 1, 10, 0, 0) }
        @{ Now = $null; Expected = $null }
    ) {
        Use-FakeMachine (New-FakeMachine -Data @{ now = $Now })
        . "$PSScriptRoot/Import-ScanFunctions.ps1"
        $before = Get-Date
        $now = Get-LocalNow
        if ($null -ne $Expected) {
            $now | Should -Be $Expected
        } else {
            ($now - $before).TotalSeconds | Should -BeLessThan 60
        }
    }

    It 'refuses a "now" in another form, naming the key' {
        $machine = New-FakeMachine -Data @{ now = '1 March 2024' }
        { Use-FakeMachine $machine } | Should -Throw '*at now: *yyyy-MM-ddTHH:mm:ss*'
    }
}
