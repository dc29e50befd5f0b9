# The system, motherboard, security, processor, memory, graphics and display sections run whole
# (the real script through the runner's bootstrap) on the recorded machines of tests/machines;
# each row names one field and the value that machine implies.
BeforeDiscovery {
    $unknownSystem = '未知系统'
    $allInstructions = 'SSE|SSE2|SSE3|SSSE3|SSE4.1|SSE4.2|AVX|AVX2|AVX512F|POPCNT'
    $noAvx512 = 'SSE|SSE2|SSE3|SSSE3|SSE4.1|SSE4.2|AVX|AVX2|POPCNT'
    $expected = [ordered]@{
        'sample' = [ordered]@{
            'system.caption' = 'Windows 11 专业版'; 'system.osName' = 'Microsoft Windows 11 专业版'
            'system.version' = '10.0.22631'; 'system.build' = '22631'; 'system.ubr' = '2861'; 'system.displayVersion' = '23H2'
            'system.arch' = 'x64'; 'system.activation' = '已激活'; 'system.activationType' = 'OEM'; 'system.powerPlan' = '平衡'
            'system.fastStartup' = $true; 'system.bitLocker' = '已开启'; 'system.hyperV' = $true
            'system.manufacturer' = 'HP'; 'system.model' = 'HP EliteBook 840 G8 Notebook PC'; 'system.serial' = '5CG1234XYZ'
            'system.domain' = 'WORKGROUP'; 'system.timeZone' = 'China Standard Time'; 'system.hostname' = 'LAPTOP-7Q2M4K'
            'system.username' = 'chenyu'; 'system.resolution' = '1920x1080'; 'system.refreshHz' = 60
            'motherboard.vendor' = 'HP'; 'motherboard.model' = '880D'; 'motherboard.serial' = 'PKCLU028JEL0LM'
            'motherboard.biosVendor' = 'HP'; 'motherboard.biosVersion' = 'T37 Ver. 01.15.00'; 'motherboard.firmwareMode' = 'UEFI'
            'motherboard.secureBoot' = $true; 'motherboard.tpmVersion' = '2.0'; 'motherboard.tpmEnabled' = $true
            'cpu.brand' = '11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz'; 'cpu.vendor' = 'Intel'; 'cpu.physicalCores' = 4
            'cpu.logicalCores' = 8; 'cpu.baseMhz' = 2803; 'cpu.maxMhz' = $null; 'cpu.currentMhz' = 2803; 'cpu.l2Bytes' = 5242880
            'cpu.l3Bytes' = 12582912; 'cpu.socket' = 'U3E1'; 'cpu.virtualization' = $true; 'cpu.arch' = 'x64'; 'cpu.usagePct' = 7
            'cpu.instructions' = $allInstructions
            'memory.totalBytes' = 16911224832; 'memory.availableBytes' = 7516192768; 'memory.usedPct' = 55.6
            'memory.modules.slot' = 'Bottom-Slot 1(left)|Bottom-Slot 2(right)'; 'memory.modules.partNumber' = 'M471A1K43EB1-CWE|M471A1K43EB1-CWE'
            'memory.modules.type' = 'DDR4|DDR4'; 'memory.modules.formFactor' = 'SODIMM|SODIMM'; 'memory.modules.voltageMv' = '1200|1200'
            'memory.dualChannelHint' = $true
            'gpus.name' = 'Intel(R) Iris(R) Xe Graphics'; 'gpus.vendor' = 'Intel'; 'gpus.vramBytes' = '1073741824'; 'gpus.discrete' = 'False'
            'displays.name' = 'AUO 显示器'; 'displays.manufacturer' = 'AUO'; 'displays.resolution' = '1920x1080'
            'displays.refreshHz' = '60'; 'displays.sizeInch' = '13.9'; 'displays.primary' = 'True'
            'security.defenderRealtime' = $true; 'security.antivirus' = 'Windows Defender'; 'security.firewall' = '已开启（域 / 专用 / 公用）'
            'security.secureBoot' = $true; 'security.tpm' = '2.0'; 'security.uac' = '已开启（管理员批准模式）'
        }
        'laptop-2021-user' = [ordered]@{
            'meta.isAdmin' = $false; 'motherboard.tpmVersion' = '2.0'; 'motherboard.tpmEnabled' = $true; 'security.tpm' = '2.0'
            'system.bitLocker' = $null; 'motherboard.secureBoot' = $true; 'security.secureBoot' = $true; 'system.activation' = '已激活'
        }
        'desktop-2014' = [ordered]@{
            'system.caption' = 'Windows 10 Pro'; 'system.version' = '10.0.19045'; 'system.displayVersion' = '22H2'
            'system.manufacturer' = $null; 'system.model' = $null; 'system.serial' = $null; 'system.powerPlan' = '高性能'
            'system.fastStartup' = $false; 'system.bitLocker' = '已关闭'; 'system.activationType' = 'Retail'; 'system.hyperV' = $false
            'system.resolution' = '2560x1440'; 'system.refreshHz' = 144
            'motherboard.vendor' = 'ASRock'; 'motherboard.model' = 'H97 Pro4'; 'motherboard.version' = $null
            'motherboard.biosVersion' = 'P1.90'; 'motherboard.firmwareMode' = 'Legacy'; 'motherboard.secureBoot' = $false
            'motherboard.tpmVersion' = $null; 'motherboard.tpmEnabled' = $false
            'cpu.brand' = 'Intel(R) Core(TM) i5-4590 CPU @ 3.30GHz'; 'cpu.logicalCores' = 4; 'cpu.instructions' = $noAvx512
            'memory.modules.type' = 'DDR3|DDR3'; 'memory.modules.formFactor' = 'DIMM|DIMM'; 'memory.dualChannelHint' = $true
            'gpus.name' = 'Intel(R) HD Graphics 4600|NVIDIA GeForce GTX 960'; 'gpus.vendor' = 'Intel|NVIDIA'
            'gpus.vramBytes' = '2147483648|4294967296'; 'gpus.discrete' = 'False|True'
            'displays.name' = 'ROG PG279Q|DELL P2414H'; 'displays.manufacturer' = 'AUS|DEL'; 'displays.resolution' = '2560x1440|1920x1080'
            'displays.refreshHz' = '144|60'; 'displays.sizeInch' = '27.2|24'; 'displays.primary' = 'True|False'
            'security.defenderRealtime' = $false; 'security.antivirus' = 'Kaspersky Internet Security|Windows Defender'
            'security.firewall' = '部分开启（域：已开启，专用：已开启，公用：已关闭）'; 'security.secureBoot' = $false
            'security.tpm' = '未检测到 TPM'; 'security.uac' = '已开启（不提示直接提升）'
        }
        'desktop-amd' = [ordered]@{
            'system.caption' = 'Windows 11 专业版'; 'system.powerPlan' = 'AMD Ryzen Balanced'; 'system.resolution' = '3840x2160'
            'system.manufacturer' = 'Micro-Star International Co., Ltd.'; 'system.model' = 'MS-7C91'; 'system.serial' = $null
            'motherboard.model' = 'MAG B550 TOMAHAWK (MS-7C91)'; 'motherboard.tpmVersion' = '2.0'; 'motherboard.tpmEnabled' = $true
            'cpu.brand' = 'AMD Ryzen 7 5800X 8-Core Processor'; 'cpu.vendor' = 'AMD'; 'cpu.physicalCores' = 8; 'cpu.logicalCores' = 16
            'cpu.baseMhz' = 3801; 'cpu.currentMhz' = 3793; 'cpu.l3Bytes' = 33554432; 'cpu.socket' = 'AM4'; 'cpu.instructions' = $noAvx512
            'memory.totalBytes' = 34269790208; 'memory.modules.manufacturer' = '|'; 'memory.modules.serial' = '00000000|00000000'
            'memory.modules.capacityBytes' = '17179869184|17179869184'; 'memory.modules.ratedMhz' = '3600|3600'
            'gpus.name' = 'AMD Radeon RX 6600 XT'; 'gpus.vendor' = 'AMD'; 'gpus.vramBytes' = '8589934592'; 'gpus.discrete' = 'True'
            'displays.name' = 'DELL U2723QE|S24R35x'; 'displays.resolution' = '3840x2160|1080x1920'; 'displays.refreshHz' = '60|75'
            'displays.sizeInch' = '27.2|24'; 'displays.primary' = 'True|False'
            'security.antivirus' = '火绒安全软件|Windows Defender'; 'security.defenderRealtime' = $false; 'system.bitLocker' = '已关闭'
        }
        'laptop-arm64' = [ordered]@{
            'system.caption' = 'Windows 11 家庭中文版'; 'system.version' = '10.0.26100'; 'system.displayVersion' = '24H2'
            'system.arch' = 'ARM64'; 'system.activationType' = 'OEM'; 'system.resolution' = '2304x1536'; 'system.refreshHz' = 120
            'cpu.brand' = 'Snapdragon(R) X Elite - X1E80100 - Qualcomm(R) Oryon(TM) CPU'; 'cpu.vendor' = 'Qualcomm Technologies Inc'
            'cpu.arch' = 'ARM64'; 'cpu.physicalCores' = 12; 'cpu.socket' = $null; 'cpu.instructions' = ''
            'memory.modules.type' = 'LPDDR5|LPDDR5'; 'memory.modules.formFactor' = '|'
            'gpus.name' = 'Qualcomm(R) Adreno(TM) X1-85 GPU'; 'gpus.vendor' = ''; 'gpus.vramBytes' = ''; 'gpus.discrete' = ''
            'displays.name' = 'SDC 显示器'; 'displays.sizeInch' = '13.6'
            'motherboard.tpmVersion' = '2.0'; 'security.tpm' = '2.0'; 'system.bitLocker' = $null
        }
        'vm-hyperv' = [ordered]@{
            'system.manufacturer' = 'Microsoft Corporation'; 'system.model' = 'Virtual Machine'; 'system.hyperV' = $true
            'system.domain' = 'corp.example.com'; 'system.timeZone' = 'UTC'; 'system.activation' = '宽限期'; 'system.activationType' = 'Volume'
            'motherboard.biosVersion' = 'Hyper-V UEFI Release v4.1'; 'motherboard.tpmVersion' = $null; 'motherboard.tpmEnabled' = $false
            'cpu.virtualization' = $true; 'cpu.l2Bytes' = $null; 'cpu.l3Bytes' = $null; 'cpu.usagePct' = $null; 'cpu.socket' = $null
            'memory.modules.manufacturer' = 'Microsoft Corporation'; 'memory.modules.partNumber' = ''; 'memory.modules.type' = ''
            'memory.modules.ratedMhz' = ''; 'memory.dualChannelHint' = $false
            'gpus.name' = 'Microsoft Hyper-V Video'; 'gpus.vendor' = ''; 'gpus.vramBytes' = ''; 'gpus.discrete' = ''
            'displays.name' = '显示器'; 'displays.manufacturer' = ''; 'displays.resolution' = '1920x1080'; 'displays.primary' = 'True'
            'security.tpm' = '未检测到 TPM'; 'system.bitLocker' = '已关闭'
        }
        'wmi-denied' = [ordered]@{
            'system.caption' = 'Windows 11 Pro'; 'system.osName' = 'Windows 11 Pro'; 'system.version' = '10.0.22631'
            'system.build' = '22631'; 'system.ubr' = '2861'; 'system.lastBoot' = $null; 'system.uptimeSec' = 0
            'system.manufacturer' = $null; 'system.hyperV' = $null; 'system.activation' = '未知'; 'system.activationType' = $null
            'system.resolution' = '1920x1080'; 'system.refreshHz' = 60; 'system.powerPlan' = '平衡'
            'motherboard.vendor' = $null; 'motherboard.firmwareMode' = 'UEFI'; 'motherboard.secureBoot' = $true; 'motherboard.tpmVersion' = '2.0'
            'cpu.brand' = '11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz'; 'cpu.vendor' = 'Intel'; 'cpu.baseMhz' = 2803
            'cpu.currentMhz' = 2803; 'cpu.physicalCores' = $null; 'cpu.arch' = $null; 'cpu.instructions' = $allInstructions
            'memory.totalBytes' = 0; 'memory.usedPct' = 0; 'memory.modules' = ''; 'memory.dualChannelHint' = $null
            'gpus' = ''; 'displays.name' = 'AUO 显示器'; 'displays.sizeInch' = ''
            'security.antivirus' = ''; 'security.firewall' = '已开启（域 / 专用 / 公用）'; 'security.defenderRealtime' = $true
        }
    }
    $warned = @{
        'laptop-2021-user' = @('noAdminTpm', 'noAdminBitlocker', 'noAdminSecureBoot')
        'wmi-denied' = @('cpuFallback', 'noGpu', 'activationDenied', 'memoryUnavailable')
    }
    $notWarned = @{
        'sample' = @('noOs', 'tpmUnknown', 'cpuFallback', 'noGpu', 'displayMissing', 'activationFailed', 'activationUnknown', 'noAdminTpm')
        'laptop-2021-user' = @('tpmUnknown')
        'desktop-2014' = @('tpmUnknown', 'activationUnknown')
        'vm-hyperv' = @('tpmUnknown', 'displayMissing')
        'wmi-denied' = @('noOs', 'displayMissing', 'tpmUnknown', 'activationUnknown')
    }

    $fieldRows = foreach ($machine in $expected.Keys) {
        foreach ($field in $expected[$machine].Keys) {
            @{ Machine = $machine; Field = $field; Expected = $expected[$machine][$field] }
        }
    }
    $warningRows = @(
        foreach ($machine in $warned.Keys) { foreach ($key in $warned[$machine]) { @{ Machine = $machine; Key = $key; Present = $true } } }
        foreach ($machine in $notWarned.Keys) { foreach ($key in $notWarned[$machine]) { @{ Machine = $machine; Key = $key; Present = $false } } }
    )
}

BeforeAll {
    . "$PSScriptRoot/FakeScan.ps1"
    $script:MachineFolder = Join-Path $PSScriptRoot '../machines'
    $script:Pack = Get-Content -LiteralPath "$PSScriptRoot/../../scripts/texts.json" -Raw | ConvertFrom-Json
    $script:Runs = @{}

    # The script's own report for a machine file of tests/machines, run once per file.
    function Get-MachineReport {
        param([string]$Name)
        if (-not $script:Runs.ContainsKey($Name)) {
            $run = Invoke-FakeScript -Machine (Join-Path $script:MachineFolder "$Name.json")
            $run.ExitCode | Should -Be 0
            $script:Runs[$Name] = $run.Report
        }
        return $script:Runs[$Name]
    }

    # A field by dotted path; a list's values (or one member of each element) joined with "|".
    function Get-Field {
        param($Report, [string]$Path)
        $node = $Report
        foreach ($step in $Path.Split('.')) {
            if ($node -is [array]) {
                return (@($node | ForEach-Object { [string]$_.$step }) -join '|')
            }
            $node = $node.$step
        }
        if ($node -is [array]) {
            return (@($node | ForEach-Object { [string]$_ }) -join '|')
        }
        return $node
    }

    function Get-WarningText {
        param([string]$Key)
        if ($Key -eq 'memoryUnavailable') {
            return ($script:Pack.warnings.sectionFailed -f $script:Pack.sections.memory, 'TotalPhysicalMemory unavailable')
        }
        if ($Key -eq 'activationFailed') {
            return ($script:Pack.warnings.activationFailed -f 'timeout')
        }
        if ($Key -eq 'activationDenied') {
            return ($script:Pack.warnings.activationFailed -f 'Access denied')
        }
        return $script:Pack.warnings.$Key
    }
}

Describe 'recorded machines' {
    It '<Machine>: <Field> is <Expected>' -TestCases $fieldRows {
        $report = Get-MachineReport $Machine
        Get-Field $report $Field | Should -Be $Expected
    }

    It '<Machine> warns <Key>: <Present>' -TestCases $warningRows {
        $warnings = @((Get-MachineReport $Machine).meta.warnings)
        ($warnings -contains (Get-WarningText $Key)) | Should -Be $Present
    }

    It 'counts the uptime from the last start-up' {
        $report = Get-MachineReport 'sample'
        $boot = [DateTimeOffset]::Parse($report.system.lastBoot)
        $expectedSec = ([DateTimeOffset]::Now - $boot).TotalSeconds
        [double]$report.system.uptimeSec | Should -BeGreaterThan ($expectedSec - 600)
        [double]$report.system.uptimeSec | Should -BeLessOrEqual ($expectedSec + 1)
    }
}

Describe 'a management service that hangs' {
    BeforeAll {
        $script:HangRun = Invoke-FakeScript -Machine (Join-Path $script:MachineFolder 'wmi-hang.json')
    }

    # The queries use up the run's deadline but for a part of a second, in which some look-ups
    # after them may still run: only what the queries alone give is checked.
    It 'still writes the report, with the firmware facts read before the queries' {
        $HangRun.ExitCode | Should -Be 0
        $report = $HangRun.Report
        $report.motherboard.firmwareMode | Should -Be 'UEFI'
        $report.motherboard.tpmVersion | Should -Be '2.0'
        $report.security.secureBoot | Should -BeTrue
        @($report.gpus).Count | Should -Be 0
        @($report.displays).Count | Should -Be 1
        @($report.meta.warnings) | Should -Contain $script:Pack.warnings.cpuFallback
        $skipped = $script:Pack.warnings.sectionFailed -f $script:Pack.sections.security, ($script:Pack.warnings.deadlineReached -f '*')
        @($report.meta.warnings | Where-Object { $_ -like $skipped }).Count | Should -Be 1
    }
}
