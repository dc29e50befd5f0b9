#region section compat
$compatItems = [System.Collections.Generic.List[object]]::new()
# record: CompatResult
$compat = [ordered]@{
    verdict = 'ok'
    passCount = 0
    warnCount = 0
    failCount = 0
    unknownCount = 0
    items = @()
}
# Shared with the score, which counts a value this step did not reach as missing.
$osBuildNum = $null
$physicalCores = $null
$cpuMhz = $null
$memTotal = $null
$sysVolume = $null
$sysVolumeFree = $null
$sysVolumeTotal = $null
$systemDiskStyle = $null
$cpuBrand = $null
$intelGen = $null
$sectionTimer = Start-Timer
try {
    $osBuildNum = To-IntOrNull $system.build
    $physicalCores = $cpu.physicalCores
    $cpuMhz = $cpu.baseMhz
    $memTotal = $memory.totalBytes
    $sysVolume = Find-SystemVolume -LogicalDisks $logicalDisksRaw -SystemDrive (Get-SystemDriveName)
    if ($null -ne $sysVolume) {
        $sysVolumeFree = To-LongOrNull $sysVolume.FreeSpace
        $sysVolumeTotal = To-LongOrNull $sysVolume.Size
    }
    $systemDiskStyle = Get-SystemDiskStyle $msftDisks
    $cpuBrand = [string]$cpu.brand
    $driverAdapter = Select-DriverAdapter $gpus

    # The requirements in item order; each entry yields one item and runs in this scope.
    $compatChecks = @(
        { Check-CpuArch -Arch $cpu.arch },
        { $intelGen = (Get-CpuModelClass $cpuBrand).IntelGen; Check-CpuModel -Brand $cpuBrand },
        { Check-CpuCores -PhysicalCores $physicalCores -LogicalCores $cpu.logicalCores },
        { Check-CpuClock -Mhz $cpuMhz },
        { Check-MemorySize -TotalBytes $memTotal -Modules $memory.modules },
        { Check-DiskSpace -FreeBytes $sysVolumeFree -TotalBytes $sysVolumeTotal },
        { Check-FirmwareUefi -FirmwareMode $script:FirmwareMode },
        { Check-SecureBoot -SecureBoot $script:SecureBoot -FirmwareMode $script:FirmwareMode },
        { Check-Tpm -Version $script:TpmFacts.version -Enabled $script:TpmFacts.enabled },
        { Check-DirectX12 -DirectX $runtime.directx },
        { Check-Wddm -DirectX $runtime.directx },
        { Check-Display -Displays $displays },
        { Check-Sse42 -Instructions $cpu.instructions -FeaturesOk $script:CpuFeaturesOk -SystemArch $system.arch },
        { Check-PartitionStyle -Style $systemDiskStyle },
        { Check-OsVersion -Build $osBuildNum },
        { Check-GpuDriver -Adapter $driverAdapter -DirectX $runtime.directx },
        { Check-GpuDriverAge -Adapter $driverAdapter -Now (Get-LocalNow) }
    )
    foreach ($compatCheck in $compatChecks) {
        $compatItem = . $compatCheck
        [void]$compatItems.Add($compatItem)
    }
} catch {
    Add-SectionFailure 'compat' $_.Exception.Message
}
Stop-Timer 'compat' $sectionTimer
$compatSummary = Get-CompatSummary $compatItems
$compat.verdict = $compatSummary.verdict
$compat.passCount = $compatSummary.passCount
$compat.warnCount = $compatSummary.warnCount
$compat.failCount = $compatSummary.failCount
$compat.unknownCount = $compatSummary.unknownCount
$compat.items = $compatItems.ToArray()
#endregion
