# The compat and score sections of the run, on the records a 2021 laptop leaves behind: the
# section text is taken from the script and run here, so the shared values, the order of the
# items, the failure guard and the counts are those of the real run.
BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"
    . "$PSScriptRoot/SectionList.ps1"

    $script:ScanSource = [System.IO.File]::ReadAllText((& "$PSScriptRoot/Get-CollectorScript.ps1"))

    function Get-SectionBlock {
        param([string]$Name)
        $match = [regex]::Match($script:ScanSource, "(?ms)^#region section $Name\n(.*?)^#endregion")
        if (-not $match.Success) {
            throw "no section $Name in the script"
        }
        return [scriptblock]::Create($match.Groups[1].Value)
    }


    $script:CompatBlock = Get-SectionBlock 'compat'
    $script:ScoreBlock = Get-SectionBlock 'score'
    $script:SavedSystemDrive = $env:SystemDrive
}

AfterAll {
    $env:SystemDrive = $script:SavedSystemDrive
}

Describe 'the compat and score sections' {
    BeforeEach {
        # An i7-1165G7 laptop on Windows 11 23H2 with TPM 2.0, Secure Boot and an NVMe disk.
        $env:SystemDrive = 'C:'
        $script:Warnings.Clear()
        $script:FirmwareMode = 'UEFI'
        $script:SecureBoot = $true
        $script:TpmFacts = [pscustomobject]@{ version = '2.0'; enabled = $true }
        $script:CpuFeaturesOk = $true
        $system = [ordered]@{ build = '22631'; arch = 'x64'; activation = '已激活'; uptimeSec = 259200; powerPlan = '平衡' }
        $cpu = [ordered]@{
            brand = '11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz'; physicalCores = 4; logicalCores = 8; baseMhz = 2803
            arch = 'x64'; usagePct = 12; instructions = (New-SectionList @('SSE', 'SSE2', 'SSE3', 'SSSE3', 'SSE4.1', 'SSE4.2', 'POPCNT', 'AVX', 'AVX2'))
        }
        $memory = [ordered]@{
            totalBytes = 16935899136; usedPct = 45.0; dualChannelHint = $true
            modules = (New-SectionList @([pscustomobject]@{ type = 'DDR4' }, [pscustomobject]@{ type = 'DDR4' }))
        }
        $gpus = New-SectionList @([pscustomobject]@{
                name = 'Intel(R) Iris(R) Xe Graphics'; vendor = 'Intel Corporation'; driverVersion = '31.0.101.4255'
                driverDate = '2023-09-14T08:00:00+08:00'; discrete = $false; status = 'OK'
            })
        $displays = New-SectionList @([pscustomobject]@{ resolution = '1920x1080'; sizeInch = 14; primary = $true })
        $disks = New-SectionList @([pscustomobject]@{ model = 'SAMSUNG MZVLB512HBJQ'; mediaType = 'SSD'; interfaceType = 'NVMe'; health = 'healthy' })
        $runtime = [ordered]@{ directx = [pscustomobject]@{ featureLevel = '12_1'; major = 12; d3d12 = $true } }
        $logicalDisksRaw = @([pscustomobject]@{ DeviceID = 'D:'; Size = 1000; FreeSpace = 1000 }, [pscustomobject]@{ DeviceID = 'C:'; Size = 511101108224; FreeSpace = 322122547200 })
        $msftDisks = @([pscustomobject]@{ IsSystem = $true; IsBoot = $true; PartitionStyle = 2 })
        function Get-LocalNow {
            return [datetime]::new(2024, 3, 1, 10, 0, 0)
        }
    }

    It 'judge the laptop ok with seventeen items in order' {
        . $script:CompatBlock
        @($compat.items | ForEach-Object { $_.id }) | Should -Be @(
            'c.arch.cpu64', 'c.cpu.model', 'c.cpu.cores', 'c.cpu.clock', 'c.mem.size', 'c.disk.space', 'c.fw.uefi',
            'c.fw.secureboot', 'c.fw.tpm', 'c.gfx.dx12', 'c.gfx.wddm', 'c.display.basic', 'c.cpu.sse42', 'c.disk.gpt',
            'c.os.version', 'gpu.driver', 'gpu.driverAge')
        @($compat.items | ForEach-Object { $_.status } | Select-Object -Unique) | Should -Be @('pass')
        @($compat.Keys) | Should -Be @('verdict', 'passCount', 'warnCount', 'failCount', 'unknownCount', 'items')
        @($compat.verdict, $compat.passCount, $compat.warnCount, $compat.failCount, $compat.unknownCount) | Should -Be @('ok', 17, 0, 0, 0)
        $compat.items[5].actual | Should -BeExactly '300 GB 可用 / 476 GB 总容量'
        $compat.items[16].actual | Should -BeExactly '2023-09-14（5 个月前）'
        $compat.items[15].actual | Should -BeExactly 'Intel Corporation 31.0.101.4255 / 2023-09-14'
        @($osBuildNum, $sysVolumeFree, $systemDiskStyle, $intelGen) | Should -Be @(22631, 322122547200, 'GPT', 11)
        $script:Warnings.Count | Should -Be 0
    }

    It 'score the laptop part by part' {
        . $script:CompatBlock
        . $script:ScoreBlock
        $expected = @(
            @('cpu', '处理器', 65, 0.25, '4 核 8 线程 · Intel 第 11 代 · 基准 2803 MHz'),
            @('memory', '内存', 90, 0.2, '15.8 GB DDR4 · 已用 45% · 双通道'),
            @('storage', '存储', 100, 0.25, 'NVMe · 状态 健康 · 系统盘剩余 63%'),
            @('gpu', '显卡', 55, 0.15, 'Intel(R) Iris(R) Xe Graphics · 核芯显卡'),
            @('system', '系统状态', 100, 0.15, '激活 已激活 · 安全启动 已开启 · 系统盘剩余 300 GB · 已运行 72 小时')
        )
        $score.parts.Count | Should -Be 5
        for ($i = 0; $i -lt 5; $i++) {
            $part = $score.parts[$i]
            @($part.key, $part.label, $part.score, $part.weight, $part.note) | Should -Be $expected[$i]
        }
        # 16.25 + 18 + 25 + 8.25 + 15 = 82.5, written half to even.
        @($score.total, $score.level) | Should -Be @(82, 'good')
    }

    It 'block a machine with one failed requirement and count every status' {
        $script:FirmwareMode = 'Legacy'
        $script:SecureBoot = $false
        $system.build = '19045'
        $cpu.brand = 'Intel(R) Core(TM) i7-4790 CPU @ 3.60GHz'
        $displays[0].resolution = $null
        . $script:CompatBlock
        $statuses = @{}
        foreach ($item in $compat.items) {
            $statuses[$item.id] = $item.status
        }
        @($statuses['c.cpu.model'], $statuses['c.fw.uefi'], $statuses['c.fw.secureboot'], $statuses['c.display.basic'], $statuses['c.os.version']) |
            Should -Be @('fail', 'fail', 'fail', 'warn', 'warn')
        @($compat.verdict, $compat.passCount, $compat.warnCount, $compat.failCount, $compat.unknownCount) | Should -Be @('blocked', 12, 2, 3, 0)
    }

    It 'keep the items before a check that raises, and count only those' {
        function Check-Tpm {
            throw 'TPM check broke'
        }
        . $script:CompatBlock
        $compat.items.Count | Should -Be 8
        $compat.items[7].id | Should -BeExactly 'c.fw.secureboot'
        @($compat.verdict, $compat.passCount, $compat.unknownCount) | Should -Be @('ok', 8, 0)
        @($script:Warnings) | Should -Be @('采集项「兼容性判定」失败：TPM check broke')
    }

    It 'leave no item and no shared value after a failure before check 1, and score from missing values' {
        function Get-SystemDiskStyle {
            throw 'storage records unreadable'
        }
        . $script:CompatBlock
        $compat.items.Count | Should -Be 0
        @($compat.verdict, $compat.passCount, $compat.warnCount, $compat.failCount, $compat.unknownCount) | Should -Be @('ok', 0, 0, 0, 0)
        @($cpuBrand, $intelGen) | Should -Be @($null, $null)
        . $script:ScoreBlock
        # Brand and generation count as missing: 30 + 12 + 6 + 0 + 6, and the note names no series.
        $score.parts[0].score | Should -Be 54
        $score.parts[0].note | Should -BeExactly '4 核 8 线程 · 其他处理器 · 基准 2803 MHz'
        @($script:Warnings) | Should -Be @('采集项「兼容性判定」失败：storage records unreadable')
    }

    It 'keep the parts before one that raises, summed without rescaling' {
        function Get-StorageScorePart {
            throw 'disk list broke'
        }
        . $script:CompatBlock
        . $script:ScoreBlock
        @($score.parts | ForEach-Object { $_.key }) | Should -Be @('cpu', 'memory')
        # 65 x 0.25 + 90 x 0.2 = 34.25
        @($score.total, $score.level) | Should -Be @(34, 'poor')
        @($script:Warnings) | Should -Be @('采集项「健康评分」失败：disk list broke')
    }

    It 'give an empty score after a failure before the first part' {
        function Get-CpuScorePart {
            throw 'no processor'
        }
        . $script:CompatBlock
        . $script:ScoreBlock
        $score.parts.Count | Should -Be 0
        @($score.total, $score.level) | Should -Be @(0, 'poor')
    }

    # C: is 63 % free, D: wholly: the note tells which volume was taken as the system's.
    It 'take the system volume, <Run>, from <Source> while SystemDrive says D:' -TestCases @(
        @{ Run = 'elevated'; Admin = $true; Source = 'the Windows folder''s drive'; Free = '63%' }
        @{ Run = 'not elevated'; Admin = $false; Source = 'SystemDrive'; Free = '100%' }
    ) {
        $env:SystemDrive = 'D:'
        $script:SystemFolders = $null
        Mock Get-SystemFolderPath { @{ System = 'C:\WINDOWS\system32'; SystemX86 = 'C:\WINDOWS\SysWOW64' }[$Folder] }
        $script:Elevated = $Admin
        try {
            . $script:ScoreBlock
        } finally {
            $script:Elevated = $false
            $script:SystemFolders = $null
        }
        $score.parts[2].note | Should -BeExactly ('NVMe · 状态 健康 · 系统盘剩余 ' + $Free)
    }

    It 'find no system volume without SystemDrive' {
        $env:SystemDrive = ''
        . $script:CompatBlock
        $compat.items[5].status | Should -BeExactly 'unknown'
        . $script:ScoreBlock
        $score.parts[2].note | Should -BeExactly 'NVMe · 状态 健康 · 系统盘剩余 0%'
    }
}
