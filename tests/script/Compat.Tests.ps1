# The seventeen upgrade checks and the verdict, each check called on a table of inputs.
BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"
    . "$PSScriptRoot/SectionList.ps1"

    # Expected texts are written as pack keys (compat.x.y, fmt.x, status.x) or as literal text.
    function Resolve-Expected {
        param($Value)
        if ($Value -is [string] -and $Value -cmatch '^(compat|fmt|status)\.[A-Za-z0-9]+(\.[A-Za-z0-9]+)?$') {
            return (Get-Text $Value)
        }
        return $Value
    }

    function Assert-Item {
        param($Item, $Id, $Status, $Actual, $Reason, $Detail)
        @($Item.Keys) | Should -Be @('id', 'name', 'status', 'actual', 'requirement', 'reason', 'detail')
        $Item.id | Should -BeExactly $Id
        $Item.status | Should -BeExactly $Status
        $Item.actual | Should -BeExactly (Resolve-Expected $Actual)
        $Item.name | Should -Not -BeNullOrEmpty
        $Item.requirement | Should -Not -BeNullOrEmpty
        if ($null -eq $Reason) {
            $Item.reason | Should -BeNullOrEmpty
            $null -eq $Item.reason | Should -BeTrue
        } else {
            $Item.reason | Should -BeExactly (Resolve-Expected $Reason)
        }
        if ($null -eq $Detail) {
            $null -eq $Item.detail | Should -BeTrue
        } else {
            $Item.detail | Should -BeExactly (Resolve-Expected $Detail)
        }
    }


    function New-Display {
        param($Resolution, $Size, [bool]$Primary = $true)
        return [pscustomobject]@{ name = 'Panel'; resolution = $Resolution; sizeInch = $Size; primary = $Primary }
    }

    function New-DirectX {
        param($Level, $Major, $D3d12)
        return [pscustomobject]@{ featureLevel = $Level; major = $Major; d3d12 = $D3d12 }
    }

    function New-Adapter {
        param($Name = 'NVIDIA GeForce RTX 3060', $Vendor = 'NVIDIA', $Version = '31.0.15.3623', $Date = '2023-05-10T00:00:00+08:00', $Status = 'OK', $Discrete = $true)
        return [pscustomobject]@{ name = $Name; vendor = $Vendor; driverVersion = $Version; driverDate = $Date; discrete = $Discrete; status = $Status }
    }

    # Test cases give an adapter as the parameters that differ from New-Adapter's, or null for none.
    function New-AdapterOrNull {
        param($Overrides)
        if ($null -eq $Overrides) {
            return $null
        }
        return (New-Adapter @Overrides)
    }
}

Describe 'check c.arch.cpu64' {
    It '<Arch> gives <Status>' -TestCases @(
        @{ Arch = 'x64'; Status = 'pass'; Actual = '64 位（x64）'; Reason = $null; Detail = 'compat.cpu64.passDetail' }
        @{ Arch = 'ARM64'; Status = 'pass'; Actual = '64 位（ARM64）'; Reason = $null; Detail = 'compat.cpu64.passDetail' }
        @{ Arch = 'x86'; Status = 'fail'; Actual = '32 位'; Reason = 'compat.cpu64.failReason'; Detail = 'compat.cpu64.failDetail' }
        @{ Arch = $null; Status = 'unknown'; Actual = '无法读取'; Reason = 'compat.cpu64.unknownReason'; Detail = $null }
        @{ Arch = ''; Status = 'unknown'; Actual = '无法读取'; Reason = 'compat.cpu64.unknownReason'; Detail = $null }
    ) {
        Assert-Item (Check-CpuArch -Arch $Arch) 'c.arch.cpu64' $Status $Actual $Reason $Detail
    }
}

Describe 'check c.cpu.model' {
    It 'gives each outcome its texts and the brand as read' -TestCases @(
        @{ Brand = '13th Gen Intel(R) Core(TM) i9-13900K'; Status = 'pass'; Reason = $null; Detail = 'compat.cpuModel.passDetail' }
        @{ Brand = 'Intel(R) Core(TM) i7-4790 CPU @ 3.60GHz'; Status = 'fail'; Reason = 'compat.cpuModel.failReason'; Detail = 'compat.cpuModel.failDetail' }
        @{ Brand = '未知处理器'; Status = 'warn'; Reason = 'compat.cpuModel.warnReason'; Detail = 'compat.cpuModel.warnDetail' }
    ) {
        Assert-Item (Check-CpuModel -Brand $Brand) 'c.cpu.model' $Status $Brand $Reason $Detail
    }

    It 'ends its warn detail with the maker''s list of supported processors' {
        Get-Text 'compat.cpuModel.warnDetail' | Should -Match '^官方支持列表：https://\S+$'
    }

    # Names exactly as Win32_Processor.Name gives them: Intel with its marks and clock, AMD padded.
    It '<Name> is <Status> (Intel generation <Gen>)' -TestCases @(
        @{ Name = 'Intel(R) Core(TM) i3-3220 CPU @ 3.30GHz'; Status = 'fail'; Gen = 3 }
        @{ Name = 'Intel(R) Core(TM) i7-4790K CPU @ 4.00GHz'; Status = 'fail'; Gen = 4 }
        @{ Name = 'Intel(R) Core(TM) i5-4200U CPU @ 1.60GHz'; Status = 'fail'; Gen = 4 }
        @{ Name = 'Intel(R) Core(TM) i7-4710HQ CPU @ 2.50GHz'; Status = 'fail'; Gen = 4 }
        @{ Name = 'Intel(R) Core(TM) i5-6500 CPU @ 3.20GHz'; Status = 'fail'; Gen = 6 }
        @{ Name = 'Intel(R) Core(TM) i7-6700HQ CPU @ 2.60GHz'; Status = 'fail'; Gen = 6 }
        @{ Name = 'Intel(R) Core(TM) i7-7700K CPU @ 4.20GHz'; Status = 'fail'; Gen = 7 }
        @{ Name = 'Intel(R) Core(TM) i5-7200U CPU @ 2.50GHz'; Status = 'fail'; Gen = 7 }
        @{ Name = 'Intel(R) Core(TM) i7-7740X CPU @ 4.30GHz'; Status = 'fail'; Gen = 7 }
        @{ Name = 'Intel(R) Core(TM) i5-7640X CPU @ 4.00GHz'; Status = 'fail'; Gen = 7 }
        @{ Name = 'Intel(R) Core(TM) i7-7800X CPU @ 3.50GHz'; Status = 'pass'; Gen = 7 }
        @{ Name = 'Intel(R) Core(TM) i7-7820X CPU @ 3.60GHz'; Status = 'pass'; Gen = 7 }
        @{ Name = 'Intel(R) Core(TM) i9-7900X CPU @ 3.30GHz'; Status = 'pass'; Gen = 7 }
        @{ Name = 'Intel(R) Core(TM) i9-7980XE CPU @ 2.60GHz'; Status = 'pass'; Gen = 7 }
        @{ Name = 'Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz'; Status = 'pass'; Gen = 8 }
        @{ Name = 'Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz'; Status = 'pass'; Gen = 8 }
        @{ Name = 'Intel(R) Core(TM) i5-9400F CPU @ 2.90GHz'; Status = 'pass'; Gen = 9 }
        @{ Name = 'Intel(R) Core(TM) i7-10750H CPU @ 2.60GHz'; Status = 'pass'; Gen = 10 }
        @{ Name = 'Intel(R) Core(TM) i5-1035G1 CPU @ 1.00GHz'; Status = 'pass'; Gen = 10 }
        @{ Name = 'Intel(R) Core(TM) i3-1005G1 CPU @ 1.20GHz'; Status = 'pass'; Gen = 10 }
        @{ Name = '11th Gen Intel(R) Core(TM) i7-1165G7 @ 2.80GHz'; Status = 'pass'; Gen = 11 }
        @{ Name = '11th Gen Intel(R) Core(TM) i5-11400 @ 2.60GHz'; Status = 'pass'; Gen = 11 }
        @{ Name = '12th Gen Intel(R) Core(TM) i7-1260P'; Status = 'pass'; Gen = 12 }
        @{ Name = '12th Gen Intel(R) Core(TM) i5-12400F'; Status = 'pass'; Gen = 12 }
        @{ Name = '13th Gen Intel(R) Core(TM) i5-1335U'; Status = 'pass'; Gen = 13 }
        @{ Name = '13th Gen Intel(R) Core(TM) i9-13900K'; Status = 'pass'; Gen = 13 }
        @{ Name = '14th Gen Intel(R) Core(TM) i7-14700HX'; Status = 'pass'; Gen = 14 }
        @{ Name = 'Intel(R) Core(TM) Ultra 7 155H'; Status = 'pass'; Gen = $null }
        @{ Name = 'Intel(R) Core(TM) Ultra 9 285K'; Status = 'pass'; Gen = $null }
        @{ Name = 'Intel(R) Core(TM) 7 150U'; Status = 'pass'; Gen = $null }
        @{ Name = 'Intel(R) Core(TM) 5 120U'; Status = 'pass'; Gen = $null }
        @{ Name = 'Intel(R) Core(TM) i7 CPU 920 @ 2.67GHz'; Status = 'warn'; Gen = $null }
        @{ Name = 'Intel(R) Core(TM)2 Duo CPU E8400 @ 3.00GHz'; Status = 'warn'; Gen = $null }
        @{ Name = 'Intel(R) Pentium(R) Silver N5000 CPU @ 1.10GHz'; Status = 'warn'; Gen = $null }
        @{ Name = 'Intel(R) Pentium(R) CPU G4560 @ 3.50GHz'; Status = 'warn'; Gen = $null }
        @{ Name = 'Intel(R) Celeron(R) N4020 CPU @ 1.10GHz'; Status = 'warn'; Gen = $null }
        @{ Name = 'Intel(R) Atom(TM) x5-Z8350  CPU @ 1.44GHz'; Status = 'warn'; Gen = $null }
        @{ Name = 'Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz'; Status = 'warn'; Gen = $null }
        @{ Name = 'Intel(R) Xeon(R) W-2245 CPU @ 3.90GHz'; Status = 'warn'; Gen = $null }
        @{ Name = 'AMD Ryzen 7 1700 Eight-Core Processor         '; Status = 'fail'; Gen = $null }
        @{ Name = 'AMD Ryzen 5 1600 Six-Core Processor           '; Status = 'fail'; Gen = $null }
        @{ Name = 'AMD Ryzen 3 2200G with Radeon Vega Graphics    '; Status = 'fail'; Gen = $null }
        @{ Name = 'AMD Ryzen 5 2400G with Radeon Vega Graphics    '; Status = 'fail'; Gen = $null }
        @{ Name = 'AMD Ryzen 5 PRO 2400GE w/ Radeon Vega Graphics '; Status = 'fail'; Gen = $null }
        @{ Name = 'AMD Ryzen 5 2500U with Radeon Vega Mobile Gfx  '; Status = 'fail'; Gen = $null }
        @{ Name = 'AMD Ryzen 7 2700U with Radeon Vega Mobile Gfx  '; Status = 'fail'; Gen = $null }
        @{ Name = 'AMD Ryzen 5 2600 Six-Core Processor           '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Ryzen 7 2700X Eight-Core Processor        '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Ryzen 5 3500U with Radeon Vega Mobile Gfx  '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Ryzen 5 3600 6-Core Processor             '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Ryzen 7 4800H with Radeon Graphics         '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Ryzen 7 5800U with Radeon Graphics         '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Ryzen 9 5900X 12-Core Processor           '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Ryzen 5 7600X 6-Core Processor            '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Ryzen 7 7840HS w/ Radeon 780M Graphics     '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Ryzen 7 9700X 8-Core Processor            '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Ryzen AI 9 HX 370 w/ Radeon 890M           '; Status = 'pass'; Gen = $null }
        @{ Name = 'AMD Athlon Gold 3150U with Radeon Graphics     '; Status = 'warn'; Gen = $null }
        @{ Name = 'AMD Athlon(tm) II X4 640 Processor'; Status = 'warn'; Gen = $null }
        @{ Name = 'AMD Sempron(tm) 145 Processor'; Status = 'warn'; Gen = $null }
        @{ Name = 'AMD A10-9700 RADEON R7, 10 COMPUTE CORES 4C+6G'; Status = 'warn'; Gen = $null }
        @{ Name = 'Snapdragon(R) X Elite - X1E78100 - Qualcomm(R) Oryon(TM) CPU'; Status = 'warn'; Gen = $null }
        @{ Name = 'Snapdragon (TM) 8cx Gen 3 @ 3.0 GHz'; Status = 'warn'; Gen = $null }
        @{ Name = '未知处理器'; Status = 'warn'; Gen = $null }
    ) {
        (Check-CpuModel -Brand $Name).status | Should -BeExactly $Status
        (Get-CpuModelClass $Name).IntelGen | Should -Be $Gen
    }

    It 'reads the marks ® and ™ as it reads (R) and (TM)' {
        $marked = 'Intel' + [char]0x00AE + ' Core' + [char]0x2122 + ' Ultra 5 125U'
        (Check-CpuModel -Brand $marked).status | Should -BeExactly 'pass'
    }
}

Describe 'check c.cpu.cores' {
    It '<Physical> cores and <Logical> threads give <Status>' -TestCases @(
        @{ Physical = 4; Logical = 8; Status = 'pass'; Actual = '4 核 / 8 线程'; Reason = $null; Detail = 'compat.cpuCores.passDetail' }
        @{ Physical = 2; Logical = $null; Status = 'pass'; Actual = '2 核'; Reason = $null; Detail = 'compat.cpuCores.passDetail' }
        @{ Physical = 1; Logical = 2; Status = 'fail'; Actual = '1 核'; Reason = 'compat.cpuCores.failReason'; Detail = 'compat.cpuCores.failDetail' }
        @{ Physical = $null; Logical = 8; Status = 'unknown'; Actual = '无法读取'; Reason = ''; Detail = $null }
    ) {
        Assert-Item (Check-CpuCores -PhysicalCores $Physical -LogicalCores $Logical) 'c.cpu.cores' $Status $Actual $Reason $Detail
    }
}

Describe 'check c.cpu.clock' {
    It '<Mhz> MHz gives <Status>' -TestCases @(
        @{ Mhz = 1000; Status = 'pass'; Actual = '1000 MHz'; Reason = $null; Detail = 'compat.cpuClock.passDetail' }
        @{ Mhz = 2800.0; Status = 'pass'; Actual = '2800 MHz'; Reason = $null; Detail = 'compat.cpuClock.passDetail' }
        @{ Mhz = 999; Status = 'fail'; Actual = '999 MHz'; Reason = 'compat.cpuClock.failReason'; Detail = 'compat.cpuClock.failDetail' }
        @{ Mhz = $null; Status = 'unknown'; Actual = '无法读取'; Reason = $null; Detail = $null }
    ) {
        Assert-Item (Check-CpuClock -Mhz $Mhz) 'c.cpu.clock' $Status $Actual $Reason $Detail
    }
}

Describe 'check c.mem.size' {
    It '<Gb> GB usable, modules <Modules> GB: <Status> with <Actual>' -TestCases @(
        @{ Gb = 15.8; Modules = @(); Status = 'pass'; Actual = '16 GB（可用）'; Detail = 'compat.memSize.passDetail' }
        @{ Gb = 7.5; Modules = @(); Status = 'pass'; Actual = '8 GB（可用）'; Detail = 'compat.memSize.passDetail' }
        @{ Gb = 4.5; Modules = @(); Status = 'pass'; Actual = '4 GB（可用）'; Detail = 'compat.memSize.warnReason' }
        @{ Gb = 3.5; Modules = @(); Status = 'pass'; Actual = '4 GB（可用）'; Detail = 'compat.memSize.warnReason' }
        @{ Gb = 2.5; Modules = @(); Status = 'fail'; Actual = '2 GB（可用）'; Detail = 'compat.memSize.failDetail' }
        # The requirement is installed memory: graphics reserving more than 512 MiB of a 4 GB
        # laptop, or 32-bit Windows on 4 GiB, leave less usable.
        @{ Gb = 3.49; Modules = @(4); Status = 'pass'; Actual = '4 GB（已安装）'; Detail = 'compat.memSize.warnReason' }
        @{ Gb = 3.2; Modules = @(2, 2); Status = 'pass'; Actual = '4 GB（已安装）'; Detail = 'compat.memSize.warnReason' }
        @{ Gb = 15.7; Modules = @(8, 8); Status = 'pass'; Actual = '16 GB（已安装）'; Detail = 'compat.memSize.passDetail' }
        @{ Gb = 1.9; Modules = @(2); Status = 'fail'; Actual = '2 GB（已安装）'; Detail = 'compat.memSize.failDetail' }
        @{ Gb = 0; Modules = @(8); Status = 'pass'; Actual = '8 GB（已安装）'; Detail = 'compat.memSize.passDetail' }
        # A module without its capacity makes the sum no installed figure; so does a sum below
        # the usable total (a virtual machine's memory grown after start).
        @{ Gb = 3.49; Modules = @(4, $null); Status = 'fail'; Actual = '3 GB（可用）'; Detail = 'compat.memSize.failDetail' }
        @{ Gb = 8; Modules = @(1); Status = 'pass'; Actual = '8 GB（可用）'; Detail = 'compat.memSize.passDetail' }
    ) {
        $reason = $null
        if ($Status -eq 'fail') {
            $reason = 'compat.memSize.failReason'
        }
        $list = New-SectionList @($Modules | ForEach-Object {
                $capacity = $null
                if ($null -ne $_) {
                    $capacity = [long]($_ * 1073741824)
                }
                [ordered]@{ slot = 'DIMM'; capacityBytes = $capacity }
            })
        Assert-Item (Check-MemorySize -TotalBytes ([long]($Gb * 1073741824)) -Modules $list) 'c.mem.size' $Status $Actual $reason $Detail
    }

    It 'is unknown for a total of <Total> without modules' -TestCases @(
        @{ Total = 0 }
        @{ Total = $null }
    ) {
        Assert-Item (Check-MemorySize -TotalBytes $Total) 'c.mem.size' 'unknown' 'fmt.noData' 'compat.memSize.unknownReason' $null
        Assert-Item (Check-MemorySize -TotalBytes $Total -Modules (New-SectionList @())) 'c.mem.size' 'unknown' 'fmt.noData' 'compat.memSize.unknownReason' $null
    }
}

Describe 'check c.disk.space' {
    It 'judges the free space rounded to one decimal' -TestCases @(
        @{ Free = 63.96; Status = 'pass'; Actual = '64 GB 可用 / 237.5 GB 总容量'; Reason = $null; Detail = 'compat.diskSpace.passDetail' }
        @{ Free = 63.94; Status = 'fail'; Actual = '63.9 GB 可用 / 237.5 GB 总容量'; Reason = 'compat.diskSpace.failReason'; Detail = 'compat.diskSpace.failDetail' }
    ) {
        $item = Check-DiskSpace -FreeBytes ([long]($Free * 1073741824)) -TotalBytes ([long](237.47 * 1073741824))
        Assert-Item $item 'c.disk.space' $Status $Actual $Reason $Detail
    }

    It 'is unknown without the free or the total size' -TestCases @(
        @{ Free = $null; Total = 255060000768 }
        @{ Free = 68719476736; Total = $null }
    ) {
        Assert-Item (Check-DiskSpace -FreeBytes $Free -TotalBytes $Total) 'c.disk.space' 'unknown' 'fmt.noData' 'compat.diskSpace.unknownReason' $null
    }

    It 'finds the system volume by SystemDrive (<Drive>)' -TestCases @(
        @{ Drive = 'C:'; Expected = 'C:' }
        @{ Drive = 'c:'; Expected = 'C:' }
        @{ Drive = 'E:'; Expected = $null }
        @{ Drive = ''; Expected = $null }
        @{ Drive = $null; Expected = $null }
    ) {
        $volumes = @($null, [pscustomobject]@{ DeviceID = $null }, [pscustomobject]@{ DeviceID = 'D:' }, [pscustomobject]@{ DeviceID = 'C:' })
        (Find-SystemVolume -LogicalDisks $volumes -SystemDrive $Drive).DeviceID | Should -Be $Expected
    }
}

Describe 'checks c.fw.uefi and c.fw.secureboot' {
    It 'firmware <Mode> gives <Status>' -TestCases @(
        @{ Mode = 'UEFI'; Status = 'pass'; Actual = 'UEFI'; Reason = $null; Detail = 'compat.uefi.passDetail' }
        @{ Mode = 'Legacy'; Status = 'fail'; Actual = 'Legacy BIOS'; Reason = 'compat.uefi.failReason'; Detail = 'compat.uefi.failDetail' }
        @{ Mode = $null; Status = 'unknown'; Actual = '无法读取'; Reason = 'compat.uefi.unknownReason'; Detail = $null }
    ) {
        Assert-Item (Check-FirmwareUefi -FirmwareMode $Mode) 'c.fw.uefi' $Status $Actual $Reason $Detail
    }

    It 'Secure Boot <SecureBoot> on <Mode> firmware gives <Status>' -TestCases @(
        @{ SecureBoot = $true; Mode = 'UEFI'; Status = 'pass'; Actual = '已启用'; Reason = $null; Detail = 'compat.secureBoot.passDetail' }
        @{ SecureBoot = $false; Mode = 'UEFI'; Status = 'warn'; Actual = '未启用'; Reason = 'compat.secureBoot.warnReason'; Detail = 'compat.secureBoot.warnDetail' }
        @{ SecureBoot = $false; Mode = 'Legacy'; Status = 'fail'; Actual = '不支持'; Reason = 'compat.secureBoot.failReason'; Detail = $null }
        @{ SecureBoot = $false; Mode = $null; Status = 'fail'; Actual = '不支持'; Reason = 'compat.secureBoot.failReason'; Detail = $null }
        @{ SecureBoot = $null; Mode = 'Legacy'; Status = 'unknown'; Actual = '无法读取'; Reason = 'compat.secureBoot.unknownReason'; Detail = $null }
    ) {
        Assert-Item (Check-SecureBoot -SecureBoot $SecureBoot -FirmwareMode $Mode) 'c.fw.secureboot' $Status $Actual $Reason $Detail
    }
}

Describe 'check c.fw.tpm' {
    It 'version <Version> with enabled <Enabled> gives <Status>' -TestCases @(
        @{ Version = '2.0'; Enabled = $false; Status = 'pass'; Actual = 'TPM 2.0'; Reason = $null; Detail = 'compat.tpm.passDetail' }
        @{ Version = '1.2'; Enabled = $true; Status = 'fail'; Actual = 'TPM 1.2'; Reason = 'compat.tpm.failReason'; Detail = 'compat.tpm.failDetail' }
        @{ Version = $null; Enabled = $null; Status = 'unknown'; Actual = '无法读取'; Reason = 'compat.tpm.unknownReason'; Detail = $null }
        @{ Version = $null; Enabled = $false; Status = 'warn'; Actual = '未检测到 TPM'; Reason = 'compat.tpm.warnDisabled'; Detail = 'compat.tpm.failDetail' }
        # A TPM device was found but its version not read: that is no missing TPM.
        @{ Version = $null; Enabled = $true; Status = 'unknown'; Actual = '无法读取'; Reason = 'compat.tpm.unknownReason'; Detail = $null }
    ) {
        Assert-Item (Check-Tpm -Version $Version -Enabled $Enabled) 'c.fw.tpm' $Status $Actual $Reason $Detail
    }
}

Describe 'checks c.gfx.dx12 and c.gfx.wddm' {
    It 'level <Level>, major <Major>, d3d12 <D3d12>: DirectX 12 <Dx>, WDDM <Wddm>' -TestCases @(
        @{ Level = '12_1'; Major = 12; D3d12 = $true; Dx = 'pass'; DxActual = '支持（特性级别 12_1）'; Wddm = 'pass' }
        @{ Level = '11_1'; Major = 11; D3d12 = $true; Dx = 'fail'; DxActual = '支持（特性级别 11_1）'; Wddm = 'unknown' }
        @{ Level = $null; Major = 12; D3d12 = $true; Dx = 'pass'; DxActual = '支持'; Wddm = 'unknown' }
        @{ Level = $null; Major = $null; D3d12 = $false; Dx = 'fail'; DxActual = '不支持'; Wddm = 'unknown' }
        @{ Level = $null; Major = $null; D3d12 = $null; Dx = 'unknown'; DxActual = '无法读取'; Wddm = 'unknown' }
    ) {
        $directx = New-DirectX $Level $Major $D3d12
        $dxReason = @{ pass = $null; fail = 'compat.dx12.failReason'; unknown = 'compat.dx12.unknownReason' }[$Dx]
        $dxDetail = @{ pass = 'compat.dx12.passDetail'; fail = 'compat.dx12.failDetail'; unknown = $null }[$Dx]
        Assert-Item (Check-DirectX12 -DirectX $directx) 'c.gfx.dx12' $Dx $DxActual $dxReason $dxDetail
        if ($Wddm -eq 'pass') {
            Assert-Item (Check-Wddm -DirectX $directx) 'c.gfx.wddm' 'pass' '由 DirectX 12 推断（≥ WDDM 2.0）' $null 'compat.wddm.passDetail'
        } else {
            Assert-Item (Check-Wddm -DirectX $directx) 'c.gfx.wddm' 'unknown' 'fmt.noData' 'compat.wddm.unknownReason' $null
        }
    }

    It 'are unknown without a DirectX record' {
        (Check-DirectX12 -DirectX $null).status | Should -BeExactly 'unknown'
        (Check-Wddm -DirectX $null).status | Should -BeExactly 'unknown'
    }
}

Describe 'check c.display.basic' {
    It '<Resolution> at <Size> inches gives <Status> with <Actual>' -TestCases @(
        @{ Resolution = '1920x1080'; Size = 14; Status = 'pass'; Actual = '14 英寸 · 1920×1080' }
        @{ Resolution = '1366x768'; Size = 15.6; Status = 'pass'; Actual = '15.6 英寸 · 1366×768' }
        @{ Resolution = '1280x720'; Size = 9; Status = 'pass'; Actual = '9 英寸 · 1280×720' }
        # Portrait: the longer side stands for the width.
        @{ Resolution = '1080x1920'; Size = 23.8; Status = 'pass'; Actual = '23.8 英寸 · 1080×1920' }
        @{ Resolution = '720x1280'; Size = 10.1; Status = 'pass'; Actual = '10.1 英寸 · 720×1280' }
        @{ Resolution = '1280x719'; Size = 14; Status = 'warn'; Actual = '14 英寸 · 1280×719' }
        @{ Resolution = '1024x768'; Size = $null; Status = 'warn'; Actual = '1024×768' }
        @{ Resolution = '1920x1080'; Size = $null; Status = 'pass'; Actual = '1920×1080' }
        @{ Resolution = '1280x800'; Size = 8.9; Status = 'warn'; Actual = '8.9 英寸 · 1280×800' }
        @{ Resolution = $null; Size = 14; Status = 'warn'; Actual = '14 英寸' }
        @{ Resolution = '1920 x 1080'; Size = $null; Status = 'warn'; Actual = '无法读取' }
        @{ Resolution = $null; Size = $null; Status = 'warn'; Actual = '无法读取' }
    ) {
        $item = Check-Display -Displays @(New-Display $Resolution $Size)
        if ($Status -eq 'pass') {
            Assert-Item $item 'c.display.basic' 'pass' $Actual $null 'compat.display.passDetail'
        } else {
            Assert-Item $item 'c.display.basic' 'warn' $Actual 'compat.display.warnReason' $null
        }
    }

    It 'judges the first display marked primary' {
        $list = New-SectionList @($null, (New-Display '800x600' 7 $false), (New-Display '1920x1080' 24), (New-Display '800x600' 7))
        (Check-Display -Displays $list).actual | Should -BeExactly '24 英寸 · 1920×1080'
    }

    It 'is unknown when no display is primary (<Case>)' -TestCases @(
        @{ Case = 'none primary'; List = @([pscustomobject]@{ resolution = '1920x1080'; sizeInch = 24; primary = $false }) }
        @{ Case = 'empty list'; List = @() }
    ) {
        Assert-Item (Check-Display -Displays $List) 'c.display.basic' 'unknown' 'fmt.noData' 'compat.display.unknownReason' $null
    }
}

Describe 'check c.cpu.sse42' {
    It '<Instructions> with features readable <Ok> on <Arch> gives <Status>' -TestCases @(
        @{ Instructions = @('SSE4.1', 'SSE4.2', 'POPCNT'); Ok = $true; Arch = 'x64'; Status = 'pass' }
        @{ Instructions = @('SSE', 'SSE2', 'SSE4.1'); Ok = $true; Arch = 'x64'; Status = 'fail' }
        @{ Instructions = @(); Ok = $false; Arch = 'x64'; Status = 'unknown' }
        # An ARM64 processor answers no to every x86 feature: unknown, not a failure.
        @{ Instructions = @(); Ok = $true; Arch = 'ARM64'; Status = 'unknown' }
    ) {
        $item = Check-Sse42 -Instructions (New-SectionList $Instructions) -FeaturesOk $Ok -SystemArch $Arch
        $expected = @{
            pass = @('支持', $null, 'compat.sse42.passDetail')
            fail = @('不支持', 'compat.sse42.failReason', $null)
            unknown = @('无法读取', 'compat.sse42.unknownReason', $null)
        }[$Status]
        Assert-Item $item 'c.cpu.sse42' $Status $expected[0] $expected[1] $expected[2]
    }
}

Describe 'check c.disk.gpt' {
    It 'style <Style> gives <Status>' -TestCases @(
        @{ Style = 'GPT'; Status = 'pass'; Actual = 'GPT'; Reason = $null; Detail = 'compat.gpt.passDetail' }
        @{ Style = 'MBR'; Status = 'warn'; Actual = 'MBR'; Reason = 'compat.gpt.warnReason'; Detail = 'compat.gpt.warnDetail' }
        @{ Style = 'RAW'; Status = 'unknown'; Actual = 'RAW'; Reason = 'compat.gpt.unknownReason'; Detail = $null }
        @{ Style = $null; Status = 'unknown'; Actual = '无法读取'; Reason = 'compat.gpt.unknownReason'; Detail = $null }
    ) {
        Assert-Item (Check-PartitionStyle -Style $Style) 'c.disk.gpt' $Status $Actual $Reason $Detail
    }

    It 'reads the system disk''s style <Expected> from <Case>' -TestCases @(
        @{ Case = 'the boot disk after a data disk'; Disks = @(@{ IsSystem = $false; IsBoot = $false; PartitionStyle = 'GPT' }, @{ IsSystem = $false; IsBoot = $true; PartitionStyle = 'MBR' }); Expected = 'MBR' }
        @{ Case = 'code 2'; Disks = @($null, @{ IsSystem = $true; IsBoot = $false; PartitionStyle = 2 }); Expected = 'GPT' }
        @{ Case = 'code 1'; Disks = @(@{ IsSystem = $true; IsBoot = $true; PartitionStyle = 1 }); Expected = 'MBR' }
        @{ Case = 'code 0'; Disks = @(@{ IsSystem = $true; IsBoot = $true; PartitionStyle = 0 }); Expected = $null }
        @{ Case = 'a text holding RAW'; Disks = @(@{ IsSystem = $true; IsBoot = $true; PartitionStyle = 'Raw' }); Expected = 'RAW' }
        @{ Case = 'an unreadable first flagged disk'; Disks = @(@{ IsSystem = $true; IsBoot = $false; PartitionStyle = $null }, @{ IsSystem = $false; IsBoot = $true; PartitionStyle = 'GPT' }); Expected = $null }
        @{ Case = 'no flagged disk'; Disks = @(@{ IsSystem = $false; IsBoot = $false; PartitionStyle = 'GPT' }); Expected = $null }
        @{ Case = 'no storage records'; Disks = $null; Expected = $null }
    ) {
        $records = @($Disks | ForEach-Object { if ($null -ne $_) { [pscustomobject]$_ } else { $null } })
        Get-SystemDiskStyle $records | Should -Be $Expected
    }
}

Describe 'check c.os.version' {
    It 'build <Build> gives <Status>' -TestCases @(
        @{ Build = 26100; Status = 'pass'; Actual = 'Windows 11（26100）'; Reason = $null; Detail = 'compat.osVersion.passDetail' }
        @{ Build = 22000; Status = 'pass'; Actual = 'Windows 11（22000）'; Reason = $null; Detail = 'compat.osVersion.passDetail' }
        @{ Build = 21999; Status = 'warn'; Actual = 'Windows 10（21999）'; Reason = 'compat.osVersion.warnReason'; Detail = $null }
        @{ Build = 19041; Status = 'warn'; Actual = 'Windows 10（19041）'; Reason = 'compat.osVersion.warnReason'; Detail = $null }
        @{ Build = 19040; Status = 'fail'; Actual = '内部版本 19040'; Reason = 'compat.osVersion.failReason'; Detail = 'compat.osVersion.failDetail' }
        @{ Build = $null; Status = 'unknown'; Actual = '无法读取'; Reason = 'compat.osVersion.unknownReason'; Detail = $null }
    ) {
        Assert-Item (Check-OsVersion -Build $Build) 'c.os.version' $Status $Actual $Reason $Detail
    }
}

Describe 'the adapter of the driver checks' {
    It 'is <Expected> for <Case>' -TestCases @(
        @{ Case = 'a discrete adapter listed after an integrated one'; Names = @('igpu', 'dgpu'); Discrete = @($false, $true); Expected = 'dgpu' }
        @{ Case = 'no discrete adapter'; Names = @('first', 'second'); Discrete = @($null, $false); Expected = 'first' }
        @{ Case = 'no adapter'; Names = @(); Discrete = @(); Expected = $null }
    ) {
        $list = New-SectionList @($null)
        for ($i = 0; $i -lt $Names.Count; $i++) {
            [void]$list.Add((New-Adapter -Name $Names[$i] -Discrete $Discrete[$i]))
        }
        (Select-DriverAdapter $list).name | Should -Be $Expected
    }
}

Describe 'check gpu.driver' {
    It '<Case> gives <Status>' -TestCases @(
        @{ Case = 'a driver on DirectX 12'; Adapter = @{}; Level = '12_1'; Status = 'pass'; Actual = 'NVIDIA 31.0.15.3623 / 2023-05-10' }
        @{ Case = 'a driver without a vendor, named by the adapter'; Adapter = @{ Vendor = ' '; Date = $null }; Level = '12_1'; Status = 'pass'; Actual = 'NVIDIA GeForce RTX 3060 31.0.15.3623' }
        @{ Case = 'a faulty device with a driver'; Adapter = @{ Status = 'Degraded' }; Level = '12_1'; Status = 'fail'; Actual = 'NVIDIA 31.0.15.3623 / 2023-05-10' }
        @{ Case = 'a faulty device without a driver'; Adapter = @{ Version = ''; Status = 'Error' }; Level = '12_1'; Status = 'fail'; Actual = 'Error' }
        @{ Case = 'no driver, status OK'; Adapter = @{ Version = $null; Status = 'OK' }; Level = '12_1'; Status = 'unknown'; Actual = '无法读取' }
        @{ Case = 'no driver, no status'; Adapter = @{ Version = '  '; Status = $null }; Level = '12_1'; Status = 'unknown'; Actual = '无法读取' }
        @{ Case = 'no driver, a placeholder status'; Adapter = @{ Version = $null; Status = 'Unknown' }; Level = '12_1'; Status = 'unknown'; Actual = '无法读取' }
        @{ Case = 'a driver without a feature level'; Adapter = @{}; Level = $null; Status = 'unknown'; Actual = 'NVIDIA 31.0.15.3623 / 2023-05-10' }
        @{ Case = 'no adapter'; Adapter = $null; Level = '12_1'; Status = 'unknown'; Actual = '无法读取' }
    ) {
        $directx = New-DirectX $Level 12 $true
        $item = Check-GpuDriver -Adapter (New-AdapterOrNull $Adapter) -DirectX $directx
        $passDetail = (Get-Text 'compat.gpuDriver.passDetail') + '（WDDM 由 DX12 特性级别推断）'
        $expected = @{
            pass = @($null, $passDetail)
            fail = @('compat.gpuDriver.failReason', 'compat.gpuDriver.failDetail')
            unknown = @('compat.gpuDriver.unknownReason', $null)
        }[$Status]
        Assert-Item $item 'gpu.driver' $Status $Actual $expected[0] $expected[1]
    }
}

Describe 'check gpu.driverAge' {
    BeforeAll {
        $script:Now = [datetime]::new(2024, 6, 1, 12, 0, 0)
    }

    It 'a driver <Days> days old is <Months> months and <Status>' -TestCases @(
        @{ Days = 548; Months = 18; Status = 'pass' }
        @{ Days = 579; Months = 19; Status = 'warn' }
        @{ Days = 0; Months = 0; Status = 'pass' }
        @{ Days = -40; Months = 0; Status = 'pass' }
    ) {
        $date = $script:Now.Date.AddDays(-$Days).ToString('yyyy-MM-dd') + 'T00:00:00+08:00'
        $item = Check-GpuDriverAge -Adapter (New-Adapter -Date $date) -Now $script:Now
        $actual = '{0}（{1} 个月前）' -f $date.Substring(0, 10), $Months
        if ($Status -eq 'warn') {
            Assert-Item $item 'gpu.driverAge' 'warn' $actual "驱动已发布 $Months 个月，建议更新" 'compat.gpuDriverAge.warnDetail'
        } else {
            Assert-Item $item 'gpu.driverAge' 'pass' $actual $null 'compat.gpuDriverAge.passDetail'
        }
    }

    It 'is unknown for <Case>' -TestCases @(
        @{ Case = 'no driver date'; Adapter = @{ Date = $null } }
        @{ Case = 'a date that does not begin yyyy-MM-dd'; Adapter = @{ Date = '10/05/2023' } }
        @{ Case = 'a date that does not parse'; Adapter = @{ Date = '2023-13-45T00:00:00' } }
        @{ Case = 'no adapter'; Adapter = $null }
    ) {
        Assert-Item (Check-GpuDriverAge -Adapter (New-AdapterOrNull $Adapter) -Now $script:Now) 'gpu.driverAge' 'unknown' 'fmt.noData' 'compat.gpuDriverAge.unknownReason' $null
    }

    It 'reads the day from the script''s clock' {
        $before = Get-Date
        $now = Get-LocalNow
        $now | Should -BeOfType [datetime]
        ($now - $before).TotalSeconds | Should -BeLessThan 60
    }
}

Describe 'counts and verdict' {
    It '<Statuses> give <Verdict>' -TestCases @(
        @{ Statuses = @(); Verdict = 'ok'; Counts = @(0, 0, 0, 0) }
        @{ Statuses = @('pass', 'unknown', 'pass'); Verdict = 'ok'; Counts = @(2, 0, 0, 1) }
        @{ Statuses = @('pass', 'warn', 'unknown'); Verdict = 'warn'; Counts = @(1, 1, 0, 1) }
        @{ Statuses = @('warn', 'fail', 'pass'); Verdict = 'blocked'; Counts = @(1, 1, 1, 0) }
        @{ Statuses = @('fail'); Verdict = 'blocked'; Counts = @(0, 0, 1, 0) }
        @{ Statuses = @('maybe', 'pass'); Verdict = 'ok'; Counts = @(1, 0, 0, 1) }
    ) {
        $items = New-SectionList @($Statuses | ForEach-Object { New-CompatItem 'c.x' 'x' $_ 'x' 'x' $null $null })
        $summary = Get-CompatSummary $items
        $summary.verdict | Should -BeExactly $Verdict
        @($summary.passCount, $summary.warnCount, $summary.failCount, $summary.unknownCount) | Should -Be $Counts
    }
}
