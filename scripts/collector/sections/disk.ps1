#region disk helpers
# Code maps of the storage classes; codes outside a map leave the field as found before.
$script:DiskMediaWords = @{ 3 = 'HDD'; 4 = 'SSD'; 5 = 'SCM' }
$script:DiskBusWords = @{ 7 = 'USB'; 8 = 'RAID'; 10 = 'SAS'; 11 = 'SATA'; 17 = 'NVMe' }
$script:DiskHealthWords = @{ 0 = 'healthy'; 1 = 'warning'; 2 = 'critical' }

# Interface of a disk drive: its own word, NVMe behind SCSI, then the physical disk's bus word.
function Get-DiskInterface {
    param(
        $Drive,
        $PhysicalDisk
    )
    $interface = Clean-Text $Drive.InterfaceType
    if ($interface -eq 'SCSI' -and [string]$Drive.PNPDeviceID -match '(?i)nvme') {
        $interface = 'NVMe'
    }
    if ($null -ne $PhysicalDisk) {
        $bus = Get-CodeName $script:DiskBusWords $PhysicalDisk.BusType
        if ($null -ne $bus) {
            $interface = $bus
        }
    }
    return $interface
}

# Fills the four counter fields of a disk record from its reliability record; each rule on its own.
function Set-DiskReliability {
    param(
        $Disk,
        $Counter
    )
    if ($null -eq $Counter) {
        return
    }
    $wear = To-IntOrNull $Counter.Wear
    if ($null -ne $wear -and $wear -ge 0 -and $wear -le 100) {
        $Disk.healthPct = 100 - $wear
    }
    $temperature = To-Num $Counter.Temperature
    if ($null -ne $temperature -and $temperature -gt 0 -and $temperature -lt 100) {
        $Disk.temperatureC = [int][Math]::Round($temperature)
    }
    $hours = To-LongOrNull $Counter.PowerOnHours
    if ($null -ne $hours -and $hours -gt 0) {
        $Disk.powerOnHours = $hours
    }
    $cycles = To-LongOrNull $Counter.PowerCycleCount
    if ($null -ne $cycles -and $cycles -ge 0) {
        $Disk.powerCycles = $cycles
    }
}

# The lettered volumes of one disk's partitions that have a logical disk.
function Get-DiskVolumes {
    param(
        $Partitions,
        $LogicalDisks
    )
    $volumes = [System.Collections.Generic.List[object]]::new()
    foreach ($partition in @($Partitions)) {
        if ($null -eq $partition) {
            continue
        }
        $letter = ([string]$partition.DriveLetter).Trim([char]0, ' ')
        if ([string]::IsNullOrWhiteSpace($letter)) {
            continue
        }
        if ($letter.Length -eq 1) {
            $letter = $letter + ':'
        }
        $logical = $null
        foreach ($candidate in @($LogicalDisks)) {
            if ($null -ne $candidate -and [string]$candidate.DeviceID -eq $letter) {
                $logical = $candidate
                break
            }
        }
        if ($null -eq $logical) {
            continue
        }
        $total = To-LongOrNull $logical.Size
        $free = To-LongOrNull $logical.FreeSpace
        if ($null -eq $total) {
            $total = 0
        }
        if ($null -eq $free) {
            $free = 0
        }
        # record: VolumeInfo
        $volume = [ordered]@{
            drive = $letter
            label = Clean-Text $logical.VolumeName
            fs = Clean-Text $logical.FileSystem
            totalBytes = $total
            freeBytes = $free
        }
        [void]$volumes.Add($volume)
    }
    return , $volumes
}

# One report record for a disk drive, joined in memory with the storage classes' records.
function New-DiskRecord {
    param(
        $Drive,
        $PhysicalDisks,
        $Reliability,
        $PartitionsByDisk,
        $LogicalDisks
    )
    $model = Clean-Text $Drive.Model
    if ($null -eq $model) {
        $model = [string](Get-Text 'labels.unknownDisk')
    }
    # record: DiskInfo
    $disk = [ordered]@{
        model = $model
        vendor = $null
        serial = Clean-Text $Drive.SerialNumber
        firmware = Clean-Text $Drive.FirmwareRevision
        interfaceType = $null
        mediaType = $null
        totalBytes = To-LongOrNull $Drive.Size
        health = 'unknown'
        healthPct = $null
        temperatureC = $null
        powerOnHours = $null
        powerCycles = $null
        volumes = @()
    }
    $index = To-IntOrNull $Drive.Index
    $physical = $null
    if ($null -ne $index) {
        foreach ($candidate in @($PhysicalDisks)) {
            if ($null -ne $candidate -and (To-IntOrNull $candidate.DeviceId) -eq $index) {
                $physical = $candidate
                break
            }
        }
    }
    $disk.interfaceType = Get-DiskInterface $Drive $physical
    if ($null -ne $physical) {
        $disk.mediaType = Get-CodeName $script:DiskMediaWords $physical.MediaType
        $health = Get-CodeName $script:DiskHealthWords $physical.HealthStatus
        if ($null -ne $health) {
            $disk.health = $health
        }
    }
    if ($null -ne $index -and $Reliability.ContainsKey($index)) {
        Set-DiskReliability $disk $Reliability[$index]
    }
    if ($null -ne $index -and $PartitionsByDisk.ContainsKey($index)) {
        $volumeList = Get-DiskVolumes $PartitionsByDisk[$index] $LogicalDisks
        $disk.volumes = @($volumeList)
    }
    return $disk
}
#endregion

# -- run --
#region section disk
$disks = [System.Collections.Generic.List[object]]::new()
$msftDisks = @()
$sectionTimer = Start-Timer
try {
    $storageNs = 'root/Microsoft/Windows/Storage'
    $physicalDisks = @(Get-CimSafe -Class 'MSFT_PhysicalDisk' -Namespace $storageNs -TimeoutSec 5)
    $msftDisks = @(Get-CimSafe -Class 'MSFT_Disk' -Namespace $storageNs -TimeoutSec 5)
    $partitions = @(Get-CimSafe -Class 'MSFT_Partition' -Namespace $storageNs -TimeoutSec 5)
    $counters = @(Get-CimSafe -Class 'MSFT_StorageReliabilityCounter' -Namespace $storageNs -TimeoutSec 4)

    $reliability = @{}
    foreach ($counter in $counters) {
        if ($null -eq $counter) {
            continue
        }
        $id = To-IntOrNull $counter.DeviceId
        if ($null -ne $id) {
            $reliability[$id] = $counter
        }
    }
    $partitionsByDisk = @{}
    foreach ($partition in $partitions) {
        if ($null -eq $partition) {
            continue
        }
        $number = To-IntOrNull $partition.DiskNumber
        if ($null -eq $number) {
            continue
        }
        if (-not $partitionsByDisk.ContainsKey($number)) {
            $partitionsByDisk[$number] = [System.Collections.Generic.List[object]]::new()
        }
        [void]$partitionsByDisk[$number].Add($partition)
    }
    foreach ($drive in $diskDrivesRaw) {
        if ($null -eq $drive) {
            continue
        }
        $diskRecord = New-DiskRecord $drive $physicalDisks $reliability $partitionsByDisk $logicalDisksRaw
        [void]$disks.Add($diskRecord)
    }
    if ($reliability.Count -eq 0 -and $disks.Count -gt 0) {
        Add-Warn (Get-Text 'warnings.noReliability')
    }
} catch {
    Add-SectionFailure 'disk' $_.Exception.Message
}
Stop-Timer 'disk' $sectionTimer
#endregion
