# The five parts of the health score, its total and its level, each called on a table of inputs.
BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"
    . "$PSScriptRoot/SectionList.ps1"

    $script:GiB = 1073741824.0

    function Get-CpuPart {
        param($Cores, $Threads, $Brand, $Mhz, $Load = $null)
        # As the section calls it: the generation comes from the model check's reading of the brand.
        $gen = (Get-CpuModelClass $Brand).IntelGen
        return (Get-CpuScorePart -PhysicalCores $Cores -LogicalCores $Threads -IntelGen $gen -Brand $Brand -Mhz $Mhz -UsagePct $Load)
    }


    function New-Disk {
        param($Media, $Interface = 'SATA', $Health = 'healthy', $Model = 'disk')
        return [pscustomobject]@{ model = $Model; mediaType = $Media; interfaceType = $Interface; health = $Health }
    }

    function New-Volume {
        param([double]$Share)
        return [pscustomobject]@{ DeviceID = 'C:'; Size = 1000000000000; FreeSpace = [long](1000000000000 * $Share) }
    }

    function New-Part {
        param($Score, $Weight)
        return (New-ScorePart 'x' 'x' $Score $Weight '')
    }
}

Describe 'score part cpu' {
    It '<Case> scores <Expected>' -TestCases @(
        @{ Case = '16 cores, 32 threads, 13th gen, 3000 MHz'; Cores = 16; Threads = 32; Brand = '13th Gen Intel(R) Core(TM) i9-13900K'; Mhz = 3000; Load = 12; Expected = 94 }
        @{ Case = 'the same at 90% load'; Cores = 16; Threads = 32; Brand = '13th Gen Intel(R) Core(TM) i9-13900K'; Mhz = 3000; Load = 90; Expected = 89 }
        @{ Case = 'the same at 89% load'; Cores = 16; Threads = 32; Brand = '13th Gen Intel(R) Core(TM) i9-13900K'; Mhz = 3000; Load = 89; Expected = 94 }
        @{ Case = 'a four-digit 11th gen mobile part'; Cores = 4; Threads = 8; Brand = '11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz'; Mhz = 2803; Load = $null; Expected = 65 }
        @{ Case = 'a 12th gen mobile part'; Cores = 12; Threads = 16; Brand = '12th Gen Intel(R) Core(TM) i7-1260P'; Mhz = 2100; Load = $null; Expected = 86 }
        @{ Case = '8th gen'; Cores = 4; Threads = 8; Brand = 'Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz'; Mhz = 1800; Load = $null; Expected = 60 }
        @{ Case = '4th gen, no generation points'; Cores = 4; Threads = 8; Brand = 'Intel(R) Core(TM) i7-4790 CPU @ 3.60GHz'; Mhz = 3600; Load = $null; Expected = 56 }
        @{ Case = 'a Core X part of 2017'; Cores = 10; Threads = 20; Brand = 'Intel(R) Core(TM) i9-7900X CPU @ 3.30GHz'; Mhz = 3300; Load = $null; Expected = 80 }
        @{ Case = 'Core Ultra'; Cores = 16; Threads = 22; Brand = 'Intel(R) Core(TM) Ultra 7 155H'; Mhz = 3000; Load = $null; Expected = 92 }
        @{ Case = 'Core 7 series 1'; Cores = 10; Threads = 12; Brand = 'Intel(R) Core(TM) 7 150U'; Mhz = 1800; Load = $null; Expected = 78 }
        @{ Case = 'Ryzen AI'; Cores = 12; Threads = 24; Brand = 'AMD Ryzen AI 9 HX 370 w/ Radeon 890M           '; Mhz = 2000; Load = $null; Expected = 86 }
        @{ Case = 'Ryzen 7000'; Cores = 8; Threads = 16; Brand = 'AMD Ryzen 7 7700X 8-Core Processor            '; Mhz = 4501; Load = $null; Expected = 86 }
        @{ Case = 'Ryzen 5000'; Cores = 6; Threads = 12; Brand = 'AMD Ryzen 5 5600X 6-Core Processor            '; Mhz = 3701; Load = $null; Expected = 74 }
        @{ Case = 'Ryzen 3000'; Cores = 4; Threads = 4; Brand = 'AMD Ryzen 3 3200G with Radeon Vega Graphics    '; Mhz = 3600; Load = $null; Expected = 63 }
        @{ Case = 'Ryzen 2000, no generation points'; Cores = 6; Threads = 12; Brand = 'AMD Ryzen 5 2600 Six-Core Processor           '; Mhz = 3400; Load = $null; Expected = 62 }
        @{ Case = 'the lowest: one core at 800 MHz under load'; Cores = 1; Threads = 1; Brand = 'Intel(R) Celeron(R) CPU'; Mhz = 800; Load = 100; Expected = 25 }
        @{ Case = 'nothing known'; Cores = $null; Threads = $null; Brand = '未知处理器'; Mhz = $null; Load = $null; Expected = 30 }
    ) {
        $part = Get-CpuPart $Cores $Threads $Brand $Mhz $Load
        $part.score | Should -Be $Expected
    }

    It 'the highest sum is 96' {
        (Get-CpuPart 32 64 '14th Gen Intel(R) Core(TM) i9-14900K' 3200 0).score | Should -Be 96
    }

    It 'writes the note <Note>' -TestCases @(
        @{ Cores = 16; Threads = 32; Brand = '13th Gen Intel(R) Core(TM) i9-13900K'; Mhz = 3000; Note = '16 核 32 线程 · Intel 第 13 代 · 基准 3000 MHz' }
        @{ Cores = 4; Threads = 8; Brand = '11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz'; Mhz = 2803; Note = '4 核 8 线程 · Intel 第 11 代 · 基准 2803 MHz' }
        # The series as AMD writes it, not the tier digit.
        @{ Cores = 8; Threads = 16; Brand = 'AMD Ryzen 7 7700X 8-Core Processor'; Mhz = 4501; Note = '8 核 16 线程 · AMD Ryzen 7000 系列 · 基准 4501 MHz' }
        @{ Cores = 8; Threads = 16; Brand = 'AMD Ryzen 7 5800X 8-Core Processor'; Mhz = 3801; Note = '8 核 16 线程 · AMD Ryzen 5000 系列 · 基准 3801 MHz' }
        @{ Cores = 4; Threads = 8; Brand = 'AMD Ryzen 3 7320U with Radeon Graphics'; Mhz = 2401; Note = '4 核 8 线程 · AMD Ryzen 7000 系列 · 基准 2401 MHz' }
        @{ Cores = 12; Threads = 24; Brand = 'AMD Ryzen AI 9 HX 370 w/ Radeon 890M'; Mhz = 2000; Note = '12 核 24 线程 · AMD 处理器 · 基准 2000 MHz' }
        @{ Cores = 16; Threads = 22; Brand = 'Intel(R) Core(TM) Ultra 7 155H'; Mhz = 3000; Note = '16 核 22 线程 · 其他处理器 · 基准 3000 MHz' }
        @{ Cores = 8; Threads = 16; Brand = 'AMD Ryzen 7 7700X'; Mhz = $null; Note = '8 核 16 线程 · 基准  MHz' }
        @{ Cores = 8; Threads = $null; Brand = 'AMD Ryzen 7 7700X'; Mhz = 4501; Note = '8 核  线程 · 基准 4501 MHz' }
        @{ Cores = $null; Threads = 16; Brand = 'AMD Ryzen 7 7700X'; Mhz = 4501; Note = 'AMD Ryzen 7 7700X' }
    ) {
        $part = Get-CpuPart $Cores $Threads $Brand $Mhz
        $part.note | Should -BeExactly $Note
        @($part.Keys) | Should -Be @('key', 'label', 'score', 'weight', 'note')
        $part.key | Should -BeExactly 'cpu'
        $part.label | Should -BeExactly '处理器'
        $part.weight | Should -Be 0.25
    }
}

Describe 'score part memory' {
    It '<Gb> GB at <Used>% used scores <Expected>' -TestCases @(
        @{ Gb = 31.5; Used = 40; Expected = 100 }
        @{ Gb = 15.5; Used = 40; Expected = 90 }
        @{ Gb = 15.5; Used = 90.0; Expected = 80 }
        @{ Gb = 15.5; Used = 89.9; Expected = 90 }
        @{ Gb = 8; Used = 50; Expected = 72 }
        @{ Gb = 3.5; Used = 50; Expected = 45 }
        @{ Gb = 2; Used = 50; Expected = 20 }
        @{ Gb = 2; Used = 95; Expected = 10 }
        @{ Gb = 0; Used = 95; Expected = 20 }
    ) {
        (Get-MemoryScorePart -TotalBytes ($Gb * $script:GiB) -UsedPct $Used -Modules @() -DualChannelHint $true).score | Should -Be $Expected
    }

    It 'writes the note <Note>' -TestCases @(
        @{ Total = 17179869184; Modules = @(@{ type = 'DDR4' }); Hint = $true; Note = '16 GB DDR4 · 已用 43.1% · 双通道' }
        @{ Total = 16642998272; Modules = @(@{ type = 'DDR5' }, @{ type = 'DDR4' }); Hint = $false; Note = '15.5 GB DDR5 · 已用 43.1% · 单通道' }
        @{ Total = 17179869184; Modules = @(@{ type = $null }); Hint = $null; Note = '16 GB  · 已用 43.1% · 单通道' }
        @{ Total = 17179869184; Modules = @(); Hint = $true; Note = '16 GB  · 已用 43.1% · 双通道' }
        @{ Total = 0; Modules = @(@{ type = 'DDR4' }); Hint = $true; Note = '' }
        @{ Total = $null; Modules = @(); Hint = $null; Note = '' }
    ) {
        $records = New-SectionList @($Modules | ForEach-Object { [pscustomobject]$_ })
        $part = Get-MemoryScorePart -TotalBytes $Total -UsedPct 43.1 -Modules $records -DualChannelHint $Hint
        $part.note | Should -BeExactly $Note
        @($part.key, $part.label, $part.weight) | Should -Be @('memory', '内存', 0.2)
    }
}

Describe 'score part storage' {
    It 'rates the <Expected> disk of <Case>' -TestCases @(
        @{ Case = 'a SATA SSD before an NVMe disk'; Disks = @(@('SSD', 'SATA', 'a'), @('SSD', 'NVMe', 'b')); Expected = 'b' }
        @{ Case = 'an NVMe disk without a media type before an SSD'; Disks = @(@($null, 'NVMe', 'a'), @('SSD', 'SATA', 'b')); Expected = 'a' }
        @{ Case = 'two SATA SSDs'; Disks = @(@('HDD', 'SATA', 'a'), @('SSD', 'SATA', 'b'), @('SSD', 'SATA', 'c')); Expected = 'c' }
        @{ Case = 'hard disks only'; Disks = @(@('HDD', 'SATA', 'a'), @('HDD', 'USB', 'b')); Expected = 'a' }
    ) {
        $list = New-SectionList (@($null) + @($Disks | ForEach-Object { New-Disk -Media $_[0] -Interface $_[1] -Model $_[2] }))
        (Select-ScoredDisk $list).model | Should -BeExactly $Expected
    }

    It '<Media> on <Interface>, <Health>, <Share> free scores <Expected>' -TestCases @(
        @{ Media = 'SSD'; Interface = 'NVMe'; Health = 'healthy'; Share = 0.3; Expected = 100; Note = 'NVMe · 状态 健康 · 系统盘剩余 30%' }
        @{ Media = 'SSD'; Interface = 'SATA'; Health = 'healthy'; Share = 0.2; Expected = 91; Note = 'SSD · 状态 健康 · 系统盘剩余 20%' }
        @{ Media = 'HDD'; Interface = 'SATA'; Health = 'healthy'; Share = 0.5; Expected = 78; Note = 'HDD · 状态 健康 · 系统盘剩余 50%' }
        @{ Media = $null; Interface = 'NVMe'; Health = 'unknown'; Share = 0.5; Expected = 74; Note = '无法读取 · 状态 未知 · 系统盘剩余 50%' }
        @{ Media = 'SCM'; Interface = 'PCIe'; Health = 'unknown'; Share = 0.1; Expected = 80; Note = 'SCM · 状态 未知 · 系统盘剩余 10%' }
        @{ Media = 'SSD'; Interface = 'NVMe'; Health = 'warning'; Share = 0.08; Expected = 80; Note = 'NVMe · 状态 警告 · 系统盘剩余 8%' }
        @{ Media = 'SSD'; Interface = 'NVMe'; Health = 'critical'; Share = 0.15; Expected = 73; Note = 'NVMe · 状态 危险 · 系统盘剩余 15%' }
        @{ Media = 'SSD'; Interface = 'NVMe'; Health = 'healthy'; Share = 0.0799; Expected = 86; Note = 'NVMe · 状态 健康 · 系统盘剩余 8%' }
        @{ Media = 'SSD'; Interface = 'NVMe'; Health = 'healthy'; Share = 0.2999; Expected = 97; Note = 'NVMe · 状态 健康 · 系统盘剩余 30%' }
    ) {
        $part = Get-StorageScorePart -Disks @(New-Disk -Media $Media -Interface $Interface -Health $Health) -SystemVolume (New-Volume $Share)
        $part.score | Should -Be $Expected
        $part.note | Should -BeExactly $Note
        @($part.key, $part.label, $part.weight) | Should -Be @('storage', '存储', 0.25)
    }

    It 'counts a missing or unreadable system volume as no free space (<Case>)' -TestCases @(
        @{ Case = 'no volume'; Volume = $null }
        @{ Case = 'size 0'; Volume = @{ Size = 0; FreeSpace = 10 } }
        @{ Case = 'free space unread'; Volume = @{ Size = 1000; FreeSpace = $null } }
    ) {
        $volume = $null
        if ($null -ne $Volume) {
            $volume = [pscustomobject]$Volume
        }
        $part = Get-StorageScorePart -Disks @(New-Disk -Media 'SSD' -Interface 'NVMe') -SystemVolume $volume
        $part.score | Should -Be 86
        $part.note | Should -BeExactly 'NVMe · 状态 健康 · 系统盘剩余 0%'
    }

    It 'is 50 with 未知磁盘 without a disk' {
        $part = Get-StorageScorePart -Disks @() -SystemVolume (New-Volume 0.5)
        @($part.score, $part.note) | Should -Be @(50, '未知磁盘')
    }
}

Describe 'score part gpu' {
    It '<Name> (discrete <Discrete>) scores <Expected>' -TestCases @(
        @{ Name = 'NVIDIA GeForce RTX 4070'; Discrete = $true; Expected = 95 }
        @{ Name = 'NVIDIA GeForce RTX 5090'; Discrete = $true; Expected = 95 }
        @{ Name = 'AMD Radeon RX 7900 XTX'; Discrete = $true; Expected = 95 }
        @{ Name = 'Intel(R) Arc(TM) A770 Graphics'; Discrete = $null; Expected = 95 }
        @{ Name = 'Intel(R) Arc(TM) B580 Graphics'; Discrete = $null; Expected = 95 }
        @{ Name = 'NVIDIA GeForce RTX 3060 Laptop GPU'; Discrete = $true; Expected = 86 }
        @{ Name = 'AMD Radeon RX 6700 XT'; Discrete = $true; Expected = 86 }
        @{ Name = 'NVIDIA GeForce RTX 2080 Ti'; Discrete = $true; Expected = 80 }
        @{ Name = 'NVIDIA GeForce RTX 2060'; Discrete = $true; Expected = 80 }
        @{ Name = 'NVIDIA GeForce GTX 1650'; Discrete = $true; Expected = 76 }
        @{ Name = 'AMD Radeon RX 5700'; Discrete = $true; Expected = 76 }
        @{ Name = 'NVIDIA GeForce GTX 1050 Ti'; Discrete = $true; Expected = 66 }
        @{ Name = 'Intel(R) Iris(R) Xe Graphics'; Discrete = $false; Expected = 55 }
        @{ Name = 'Intel(R) UHD Graphics 620'; Discrete = $false; Expected = 55 }
        @{ Name = 'AMD Radeon(TM) Graphics'; Discrete = $false; Expected = 55 }
        @{ Name = 'NVIDIA Quadro P2000'; Discrete = $true; Expected = 60 }
        @{ Name = 'Microsoft Basic Display Adapter'; Discrete = $false; Expected = 55 }
        @{ Name = 'Some Adapter'; Discrete = $null; Expected = 55 }
    ) {
        (Get-GpuScorePart -Gpus @([pscustomobject]@{ name = $Name; discrete = $Discrete })).score | Should -Be $Expected
    }

    It 'takes the best adapter and names it in its note (<Note>)' -TestCases @(
        @{ First = @('Intel(R) UHD Graphics 630', $false); Second = @('NVIDIA GeForce RTX 3060', $true); Expected = 86; Note = 'NVIDIA GeForce RTX 3060 · 独立显卡' }
        @{ First = @('NVIDIA GeForce GTX 1050', $true); Second = @('Intel(R) UHD Graphics 630', $false); Expected = 66; Note = 'NVIDIA GeForce GTX 1050 · 独立显卡' }
        # Scanned over remote desktop: the remote adapter is listed first.
        @{ First = @('Microsoft Remote Display Adapter', $false); Second = @('NVIDIA GeForce GTX 950', $true); Expected = 60; Note = 'NVIDIA GeForce GTX 950 · 独立显卡' }
        @{ First = @('Microsoft Remote Display Adapter', $false); Second = @('Intel(R) Iris(R) Xe Graphics', $false); Expected = 55; Note = 'Intel(R) Iris(R) Xe Graphics · 核芯显卡' }
        @{ First = @('NVIDIA GeForce RTX 3060', $true); Second = @('NVIDIA GeForce RTX 3070', $true); Expected = 86; Note = 'NVIDIA GeForce RTX 3060 · 独立显卡' }
        # No adapter reaches the start value: the first one is named.
        @{ First = @('Intel(R) UHD Graphics 630', $false); Second = @('Microsoft Basic Display Adapter', $false); Expected = 55; Note = 'Intel(R) UHD Graphics 630 · 核芯显卡' }
    ) {
        $list = New-SectionList @($null, [pscustomobject]@{ name = $First[0]; discrete = $First[1] }, [pscustomobject]@{ name = $Second[0]; discrete = $Second[1] })
        $part = Get-GpuScorePart -Gpus $list
        $part.score | Should -Be $Expected
        $part.note | Should -BeExactly $Note
        @($part.key, $part.label, $part.weight) | Should -Be @('gpu', '显卡', 0.15)
    }

    It 'is 60 with 无法读取 without an adapter' {
        $part = Get-GpuScorePart -Gpus @()
        @($part.score, $part.note) | Should -Be @(60, '无法读取')
    }
}

Describe 'score part system' {
    BeforeAll {
        # A machine that adds nothing and takes nothing: start value 70.
        $script:Plain = @{ Activation = $null; SecureBoot = $null; SysVolumeFree = $null; UptimeSec = 0; OsBuildNum = 22000; PowerPlan = '平衡'; Build = '22000' }
    }

    It '<Case> scores <Expected>' -TestCases @(
        @{ Case = 'nothing that counts'; Change = @{}; Expected = 70 }
        @{ Case = 'activated'; Change = @{ Activation = '已激活' }; Expected = 82 }
        @{ Case = 'in the grace period'; Change = @{ Activation = '宽限期' }; Expected = 76 }
        @{ Case = 'not activated'; Change = @{ Activation = '未激活' }; Expected = 55 }
        @{ Case = 'another activation text'; Change = @{ Activation = 'Licensed' }; Expected = 70 }
        @{ Case = 'Secure Boot on'; Change = @{ SecureBoot = $true }; Expected = 76 }
        @{ Case = 'Secure Boot off'; Change = @{ SecureBoot = $false }; Expected = 70 }
        @{ Case = 'exactly 64 GB free'; Change = @{ SysVolumeFree = 68719476736 }; Expected = 76 }
        @{ Case = 'a byte less than 64 GB free'; Change = @{ SysVolumeFree = 68719476735 }; Expected = 70 }
        @{ Case = 'up exactly 30 days'; Change = @{ UptimeSec = 2592000 }; Expected = 73 }
        @{ Case = 'up a second more'; Change = @{ UptimeSec = 2592001 }; Expected = 64 }
        @{ Case = 'build 22621'; Change = @{ OsBuildNum = 22621; Build = '22621' }; Expected = 73 }
        @{ Case = 'build 19045'; Change = @{ OsBuildNum = 19045; Build = '19045' }; Expected = 70 }
        @{ Case = 'build 19044'; Change = @{ OsBuildNum = 19044; Build = '19044' }; Expected = 65 }
        @{ Case = 'the power saver plan'; Change = @{ PowerPlan = '节能' }; Expected = 64 }
        @{ Case = 'the high performance plan'; Change = @{ PowerPlan = '高性能' }; Expected = 72 }
        @{ Case = 'the ultimate plan'; Change = @{ PowerPlan = '卓越性能' }; Expected = 72 }
        @{ Case = 'the largest sum, 102'; Change = @{ Activation = '已激活'; SecureBoot = $true; SysVolumeFree = 107374182400; UptimeSec = 3600; OsBuildNum = 26100; Build = '26100'; PowerPlan = '卓越性能' }; Expected = 100 }
        @{ Case = 'the smallest sum'; Change = @{ Activation = '未激活'; SecureBoot = $false; SysVolumeFree = 1073741824; UptimeSec = 5184000; OsBuildNum = 17763; Build = '17763'; PowerPlan = '节能' }; Expected = 38 }
    ) {
        $inputs = $script:Plain.Clone()
        foreach ($key in $Change.Keys) {
            $inputs[$key] = $Change[$key]
        }
        (Get-SystemScorePart @inputs).score | Should -Be $Expected
    }

    It 'writes the note <Note>' -TestCases @(
        @{ Activation = '已激活'; SecureBoot = $true; Free = 68719476736; Uptime = 2592000; Note = '激活 已激活 · 安全启动 已开启 · 系统盘剩余 64 GB · 已运行 720 小时' }
        @{ Activation = '未激活'; SecureBoot = $false; Free = 1610612736; Uptime = 5400; Note = '激活 未激活 · 安全启动 已关闭 · 系统盘剩余 1.5 GB · 已运行 2 小时' }
        @{ Activation = 'Licensed'; SecureBoot = $null; Free = $null; Uptime = 9000; Note = '激活 未知 · 安全启动 未知 · 系统盘剩余 0 GB · 已运行 2 小时' }
    ) {
        $part = Get-SystemScorePart -Activation $Activation -SecureBoot $SecureBoot -SysVolumeFree $Free -UptimeSec $Uptime -OsBuildNum 22631 -PowerPlan '平衡' -Build '22631'
        $part.note | Should -BeExactly $Note
        @($part.key, $part.label, $part.weight) | Should -Be @('system', '系统状态', 0.15)
    }
}

Describe 'total and level' {
    It 'parts <Scores> give <Total> (<Level>)' -TestCases @(
        @{ Scores = @(70, 90, 88, 60, 80); Total = 78; Level = 'fair' }
        @{ Scores = @(58, 45, 73, 55, 70); Total = 60; Level = 'fair' }
        @{ Scores = @(96, 100, 100, 95, 100); Total = 98; Level = 'excellent' }
        @{ Scores = @(78, 80, 80, 80, 80); Total = 80; Level = 'good' }
        @{ Scores = @(88, 90, 90, 90, 90); Total = 90; Level = 'excellent' }
    ) {
        $weights = @(0.25, 0.2, 0.25, 0.15, 0.15)
        $parts = New-SectionList @(for ($i = 0; $i -lt 5; $i++) { New-Part $Scores[$i] $weights[$i] })
        $total = Get-ScoreTotal $parts
        $total | Should -Be $Total
        Get-ScoreLevel $total | Should -BeExactly $Level
    }

    It 'level of <Total> is <Level>' -TestCases @(
        @{ Total = 100; Level = 'excellent' }
        @{ Total = 90; Level = 'excellent' }
        @{ Total = 89; Level = 'good' }
        @{ Total = 80; Level = 'good' }
        @{ Total = 79; Level = 'fair' }
        @{ Total = 60; Level = 'fair' }
        @{ Total = 59; Level = 'poor' }
        @{ Total = 0; Level = 'poor' }
    ) {
        Get-ScoreLevel $Total | Should -BeExactly $Level
    }

    It 'sums the parts present without rescaling' {
        Get-ScoreTotal @((New-Part 80 0.25), (New-Part 90 0.2)) | Should -Be 38
        Get-ScoreTotal @() | Should -Be 0
        Get-ScoreLevel (Get-ScoreTotal @()) | Should -BeExactly 'poor'
    }
}
