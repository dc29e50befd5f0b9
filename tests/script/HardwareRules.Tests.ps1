# Rules of the processor, memory, graphics and display parts, called on tables of what the
# management classes and the registry report on real machines.
BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"
}

Describe 'Processor' {
    It 'architecture <Expected> from Architecture <Code> and AddressWidth <Width>' -TestCases @(
        @{ Code = 12; Width = 64; Expected = 'ARM64' }
        @{ Code = 9; Width = 64; Expected = 'x64' }
        @{ Code = 0; Width = 32; Expected = 'x86' }
        @{ Code = 9; Width = $null; Expected = 'x64' }
        @{ Code = $null; Width = 64; Expected = 'x64' }
        @{ Code = $null; Width = 32; Expected = 'x86' }
        @{ Code = $null; Width = $null; Expected = $null }
    ) {
        Get-CpuArch $Code $Width | Should -Be $Expected
    }

    It 'maker <Expected> from Manufacturer "<Manufacturer>"' -TestCases @(
        @{ Manufacturer = 'GenuineIntel'; Expected = 'Intel' }
        @{ Manufacturer = 'AuthenticAMD'; Expected = 'AMD' }
        @{ Manufacturer = ' Qualcomm Technologies Inc '; Expected = 'Qualcomm Technologies Inc' }
        @{ Manufacturer = ''; Expected = $null }
    ) {
        Get-CpuVendorName $Manufacturer | Should -Be $Expected
    }

    It 'registry maker <Expected> from Identifier "<Identifier>"' -TestCases @(
        @{ Identifier = 'Intel64 Family 6 Model 140 Stepping 1'; Vendor = 'GenuineIntel'; Expected = 'Intel' }
        @{ Identifier = 'AMD64 Family 25 Model 33 Stepping 0'; Vendor = 'AuthenticAMD'; Expected = 'AMD' }
        @{ Identifier = 'ARMv8 (64-bit) Family 8 Model D4B Revision 0'; Vendor = 'Qualcomm Technologies Inc'; Expected = 'Qualcomm Technologies Inc' }
        @{ Identifier = 'ARMv8 (64-bit) Family 8 Model D4B Revision 0'; Vendor = $null; Expected = $null }
    ) {
        Get-RegistryCpuVendor $Identifier $Vendor | Should -Be $Expected
    }

    Context 'instruction set' {
        BeforeAll {
            Mock Initialize-CpuFeatures { $true }
            Mock Test-CpuFeature { $script:PresentFeatures -contains $FeatureId }
        }

        It 'lists the present extensions in table order, POPCNT last after SSE4.2' {
            $script:PresentFeatures = @(40, 6, 10, 13, 36, 37, 38, 39)
            $facts = Get-CpuFeatureFacts 'x64' 'x64'
            $facts.ok | Should -BeTrue
            $facts.instructions | Should -Be @('SSE', 'SSE2', 'SSE3', 'SSSE3', 'SSE4.1', 'SSE4.2', 'AVX', 'AVX2', 'POPCNT')
        }

        It 'lists no POPCNT without SSE4.2' {
            $script:PresentFeatures = @(6, 10, 13)
            (Get-CpuFeatureFacts 'x64' 'x64').instructions | Should -Be @('SSE', 'SSE2', 'SSE3')
        }

        It 'reads nothing on ARM64 (<CpuArch>, <SystemArch>): the features are unknown, not absent' -TestCases @(
            @{ CpuArch = 'ARM64'; SystemArch = 'ARM64' }
            @{ CpuArch = $null; SystemArch = 'ARM64' }
            @{ CpuArch = 'ARM64'; SystemArch = 'x64' }
        ) {
            # Emulation may answer yes to x86 feature ids; they say nothing about this processor.
            $script:PresentFeatures = @(6, 10, 13, 36, 37, 38)
            $facts = Get-CpuFeatureFacts $CpuArch $SystemArch
            $facts.ok | Should -BeFalse
            @($facts.instructions).Count | Should -Be 0
        }

        It 'tells a failed compile apart' {
            Mock Initialize-CpuFeatures { $false }
            $facts = Get-CpuFeatureFacts 'x64' 'x64'
            $facts.ok | Should -BeFalse
            @($facts.instructions).Count | Should -Be 0
        }
    }

    It 'a call that throws counts as absent' {
        Mock Initialize-CpuFeatures { $true }
        Mock Test-CpuFeature { $null }
        (Get-CpuFeatureFacts 'x64' 'x64').instructions.Count | Should -Be 0
    }
}

Describe 'Memory' {
    It 'SMBIOSMemoryType <Code> is <Expected>' -TestCases @(
        @{ Code = 18; Expected = 'DDR' }
        @{ Code = 19; Expected = 'DDR2' }
        @{ Code = 20; Expected = 'DDR2 FB-DIMM' }
        @{ Code = 21; Expected = $null }
        @{ Code = 22; Expected = $null }
        @{ Code = 24; Expected = 'DDR3' }
        @{ Code = 25; Expected = $null }
        @{ Code = 26; Expected = 'DDR4' }
        @{ Code = 30; Expected = 'LPDDR4' }
        @{ Code = 34; Expected = 'DDR5' }
        @{ Code = 35; Expected = 'LPDDR5' }
        @{ Code = 0; Expected = $null }
        @{ Code = '26'; Expected = 'DDR4' }
        @{ Code = $null; Expected = $null }
    ) {
        Get-CodeName $script:MemoryTypeNames $Code | Should -Be $Expected
    }

    It 'FormFactor <Code> is <Expected>' -TestCases @(
        @{ Code = 8; Expected = 'DIMM' }
        @{ Code = 12; Expected = 'SODIMM' }
        @{ Code = 13; Expected = 'SRIMM' }
        @{ Code = 24; Expected = 'FB-DIMM' }
        @{ Code = 16; Expected = $null }
        @{ Code = 9; Expected = $null }
        @{ Code = 0; Expected = $null }
    ) {
        Get-CodeName $script:MemoryFormFactorNames $Code | Should -Be $Expected
    }

    It 'dual-channel hint <Expected> for modules of <Sizes>' -TestCases @(
        @{ Sizes = @(8GB, 16GB); Expected = $false }
        @{ Sizes = @(16GB, 16GB); Expected = $true }
        @{ Sizes = @(8GB, 8GB, 8GB, 8GB); Expected = $true }
        @{ Sizes = @(16GB); Expected = $false }
        @{ Sizes = @($null, 8GB); Expected = $true }
        @{ Sizes = @(); Expected = $null }
    ) {
        $modules = @($Sizes | ForEach-Object { @{ capacityBytes = $_ } })
        Get-DualChannelHint $modules | Should -Be $Expected
    }
}

Describe 'Graphics' {
    It '"<Name>" is discrete: <Expected>' -TestCases @(
        @{ Name = 'NVIDIA GeForce RTX 4060'; Expected = $true }
        @{ Name = 'NVIDIA GeForce GTX 960'; Expected = $true }
        @{ Name = 'AMD Radeon RX 7600'; Expected = $true }
        @{ Name = 'AMD Radeon RX 6600 XT'; Expected = $true }
        @{ Name = 'Radeon (TM) RX 480 Graphics'; Expected = $true }
        @{ Name = 'AMD Radeon(TM) Pro W6800'; Expected = $true }
        @{ Name = 'Intel(R) Arc(TM) A770 Graphics'; Expected = $true }
        @{ Name = 'Intel® Arc™ B580 Graphics'; Expected = $true }
        @{ Name = 'NVIDIA Quadro P620'; Expected = $true }
        @{ Name = 'Intel(R) UHD Graphics 770'; Expected = $false }
        @{ Name = 'Intel(R) Iris(R) Xe Graphics'; Expected = $false }
        @{ Name = 'Intel(R) HD Graphics 4600'; Expected = $false }
        @{ Name = 'AMD Radeon(TM) Graphics'; Expected = $false }
        @{ Name = 'Radeon(TM) RX Vega 11 Graphics'; Expected = $false }
        @{ Name = 'Radeon RX Vega'; Expected = $true }
        @{ Name = 'AMD Radeon(TM) 780M Graphics'; Expected = $false }
        @{ Name = 'Microsoft Basic Display Adapter'; Expected = $false }
        @{ Name = 'Microsoft Remote Display Adapter'; Expected = $false }
        @{ Name = 'Microsoft Hyper-V Video'; Expected = $null }
        @{ Name = 'Qualcomm(R) Adreno(TM) X1-85 GPU'; Expected = $null }
    ) {
        Test-DiscreteGpuName $Name | Should -Be $Expected
    }

    It 'maker <Expected> from PNPDeviceID <Id>' -TestCases @(
        @{ Id = 'PCI\VEN_10DE&DEV_1401&SUBSYS_31701462&REV_A1\4&2D5E4A1B&0&0008'; Expected = 'NVIDIA' }
        @{ Id = 'PCI\VEN_1002&DEV_73FF&SUBSYS_E4111DA2&REV_C1\6&1A2B3C4D&0&00000019'; Expected = 'AMD' }
        @{ Id = 'PCI\VEN_8086&DEV_9A49&SUBSYS_0A6C1028&REV_01\3&11583659&0&10'; Expected = 'Intel' }
        @{ Id = 'PCI\VEN_1A03&DEV_2000&SUBSYS_20001A03&REV_41\4&1C3D25BB&0&00E0'; Expected = 'ASPEED' }
        @{ Id = 'VMBUS\{DA0A7802-E377-4AAC-8E77-0558EB1073F8}\{5620E0C7-8062-4DCE-AEB7-520C7EF76171}'; Expected = $null }
    ) {
        Get-GpuVendorName $Id | Should -Be $Expected
    }

    Context 'dedicated memory map' {
        It 'maps driver descriptions without regard to letter case, the later subkey winning' {
            Mock Get-DisplayDriverValues {
                @(
                    [pscustomobject]@{ DriverDesc = 'NVIDIA GeForce GTX 960'; MemorySize = [long]2147483648 }
                    [pscustomobject]@{ DriverDesc = 'Intel(R) HD Graphics 4600'; MemorySize = $null }
                    [pscustomobject]@{ DriverDesc = $null; MemorySize = [long]1 }
                    [pscustomobject]@{ DriverDesc = 'nvidia geforce gtx 960'; MemorySize = [long]4294967296 }
                )
            }
            $map = Get-VramMap
            $map['NVIDIA GEFORCE GTX 960'] | Should -Be 4294967296
            $map.ContainsKey('Intel(R) HD Graphics 4600') | Should -BeTrue
            $map['Intel(R) HD Graphics 4600'] | Should -BeNullOrEmpty
            $map.Count | Should -Be 2
        }

        It 'keeps what it has when reading the key fails' {
            Mock Get-DisplayDriverValues { throw 'Requested registry access is not allowed.' }
            (Get-VramMap).Count | Should -Be 0
        }
    }
}

Describe 'Displays' {
    It 'a monitor name <Name> is generic: <Expected>' -TestCases @(
        @{ Name = 'Generic PnP Monitor'; Expected = $true }
        @{ Name = 'GENERIC NON-PNP MONITOR'; Expected = $true }
        @{ Name = '通用即插即用监视器'; Expected = $true }
        @{ Name = '通用非即插即用监视器'; Expected = $true }
        @{ Name = 'DELL U2723QE'; Expected = $false }
    ) {
        Test-GenericMonitorName $Name | Should -Be $Expected
    }

    It 'monitor <Case>' -TestCases @(
        @{ Case = 'of 53 x 30 cm is 24.0 inches'; H = 53; V = 30; Expected = 24.0 }
        @{ Case = 'of 160 x 90 cm (a television) is 72.3 inches'; H = 160; V = 90; Expected = 72.3 }
        @{ Case = 'without an image size (a projector) has no size'; H = 0; V = 0; Expected = $null }
    ) {
        $monitor = [pscustomobject]@{
            InstanceName = 'DISPLAY\DEL41A6\5&1f2d3c4b&0&UID4353_0'
            ManufacturerName = @(68, 69, 76, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
            UserFriendlyName = @(68, 69, 76, 76, 32, 85, 50, 52, 49, 57, 72, 0, 0)
        }
        $params = @{ 'DISPLAY\DEL41A6\5&1f2d3c4b&0&UID4353_0' = [pscustomobject]@{ MaxHorizontalImageSize = $H; MaxVerticalImageSize = $V } }
        $facts = Get-MonitorFacts $monitor $params
        $facts.manufacturer | Should -Be 'DEL'
        $facts.friendlyName | Should -Be 'DELL U2419H'
        $facts.sizeInch | Should -Be $Expected
    }
}
