# Disk records built from the disk-drive, physical-disk, reliability and partition records.
BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"

    function New-Drive {
        param($Index = 0, $Interface = 'SCSI', $Pnp = 'SCSI\DISK&VEN_NVME&PROD_SAMSUNG_SSD_980\5&1', $Model = 'Samsung SSD 980 PRO 1TB')
        [pscustomobject]@{ Model = $Model; SerialNumber = '0025_3852_1160_7A41.'; FirmwareRevision = '5B2QGXA7'; InterfaceType = $Interface; PNPDeviceID = $Pnp; Size = 1000202273280; Index = $Index }
    }
    function New-Disk {
        param($Drive, $Physical = @(), $Reliability = @{}, $Partitions = @{}, $Logical = @())
        New-DiskRecord $Drive $Physical $Reliability $Partitions $Logical
    }
}

Describe 'disk interface, media and health' {
    It '<Name>' -TestCases @(
        @{ Name = 'NVMe behind SCSI without a physical disk'; Drive = @{}; Physical = $null; Interface = 'NVMe'; Media = $null; Health = 'unknown' }
        @{ Name = 'bus 17 with SSD media, healthy'; Drive = @{}; Physical = @{ BusType = 17; MediaType = 4; HealthStatus = 0 }; Interface = 'NVMe'; Media = 'SSD'; Health = 'healthy' }
        @{ Name = 'bus outside the map keeps the inferred NVMe'; Drive = @{}; Physical = @{ BusType = 3; MediaType = 0; HealthStatus = 5 }; Interface = 'NVMe'; Media = $null; Health = 'unknown' }
        @{ Name = 'USB stick over SCSI'; Drive = @{ Pnp = 'USBSTOR\DISK&VEN_SANDISK&PROD_ULTRA\4C5300'; Model = 'SanDisk Ultra USB Device' }; Physical = @{ BusType = 7; MediaType = 0; HealthStatus = 0 }; Interface = 'USB'; Media = $null; Health = 'healthy' }
        @{ Name = 'failing HDD on SATA'; Drive = @{ Interface = 'IDE'; Pnp = 'SCSI\DISK&VEN_WDC&PROD_WD10EZEX\4&1' }; Physical = @{ BusType = 11; MediaType = 3; HealthStatus = 2 }; Interface = 'SATA'; Media = 'HDD'; Health = 'critical' }
        @{ Name = 'health warning'; Drive = @{ Interface = 'IDE'; Pnp = 'IDE\X' }; Physical = @{ BusType = 11; MediaType = 3; HealthStatus = 1 }; Interface = 'SATA'; Media = 'HDD'; Health = 'warning' }
    ) {
        $drive = New-Drive @Drive
        $physicalList = @()
        if ($null -ne $Physical) {
            $physicalList = @([pscustomobject](@{ DeviceId = '0' } + $Physical))
        }
        $disk = New-Disk $drive $physicalList
        $disk.interfaceType | Should -Be $Interface
        $disk.mediaType | Should -Be $Media
        $disk.health | Should -Be $Health
    }

    It 'a disk without an index matches no physical disk' {
        $disk = New-Disk (New-Drive -Index $null -Interface 'IDE' -Pnp 'IDE\X') @([pscustomobject]@{ DeviceId = '0'; BusType = 17; MediaType = 4; HealthStatus = 0 })
        $disk.interfaceType | Should -Be 'IDE'
        $disk.health | Should -Be 'unknown'
    }

    It 'a placeholder model becomes the unknown-disk label' {
        (New-Disk (New-Drive -Model 'To Be Filled By O.E.M.')).model | Should -Be (Get-Text 'labels.unknownDisk')
    }
}

Describe 'disk reliability counters' {
    It 'Wear <Wear>, Temperature <Temp>, hours <Hours>, cycles <Cycles>' -TestCases @(
        @{ Wear = 0; Temp = 45.5; Hours = 1234; Cycles = 0; Pct = 100; C = 46; H = 1234; N = 0 }
        @{ Wear = 3; Temp = 44.5; Hours = 0; Cycles = 512; Pct = 97; C = 44; H = $null; N = 512 }
        @{ Wear = 101; Temp = 0; Hours = $null; Cycles = -1; Pct = $null; C = $null; H = $null; N = $null }
        @{ Wear = $null; Temp = 100; Hours = 9; Cycles = $null; Pct = $null; C = $null; H = 9; N = $null }
    ) {
        $counter = [pscustomobject]@{ DeviceId = 0; Wear = $Wear; Temperature = $Temp; PowerOnHours = $Hours; PowerCycleCount = $Cycles }
        $disk = New-Disk (New-Drive) -Reliability @{ 0 = $counter }
        $disk.healthPct | Should -Be $Pct
        $disk.temperatureC | Should -Be $C
        $disk.powerOnHours | Should -Be $H
        $disk.powerCycles | Should -Be $N
    }
}

Describe 'disk volumes' {
    It 'keeps lettered partitions that have a logical disk, in partition order' {
        $partitions = @(
            [pscustomobject]@{ DiskNumber = 0; DriveLetter = [char]0 },
            [pscustomobject]@{ DiskNumber = 0; DriveLetter = [char]'D' },
            [pscustomobject]@{ DiskNumber = 0; DriveLetter = [char]'C' },
            [pscustomobject]@{ DiskNumber = 0; DriveLetter = [char]'Z' }
        )
        $logical = @(
            [pscustomobject]@{ DeviceID = 'C:'; VolumeName = 'Windows'; FileSystem = 'NTFS'; Size = 511101108224; FreeSpace = 201226100736 },
            [pscustomobject]@{ DeviceID = 'd:'; VolumeName = ''; FileSystem = $null; Size = $null; FreeSpace = $null }
        )
        $disk = New-Disk (New-Drive) -Partitions @{ 0 = $partitions } -Logical $logical
        @($disk.volumes).Count | Should -Be 2
        $disk.volumes[0].drive | Should -Be 'D:'
        $disk.volumes[0].label | Should -BeNullOrEmpty
        $disk.volumes[0].totalBytes | Should -Be 0
        $disk.volumes[0].freeBytes | Should -Be 0
        $disk.volumes[1].drive | Should -Be 'C:'
        $disk.volumes[1].fs | Should -Be 'NTFS'
        $disk.volumes[1].freeBytes | Should -Be 201226100736
    }
}
