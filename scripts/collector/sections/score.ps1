#region section score
$scoreParts = [System.Collections.Generic.List[object]]::new()
# record: HealthScore
$score = [ordered]@{
    total = 0
    level = 'poor'
    parts = @()
}
$sectionTimer = Start-Timer
try {
    [void]$scoreParts.Add((Get-CpuScorePart -PhysicalCores $cpu.physicalCores -LogicalCores $cpu.logicalCores -IntelGen $intelGen -Brand $cpuBrand -Mhz $cpuMhz -UsagePct $cpu.usagePct))
    [void]$scoreParts.Add((Get-MemoryScorePart -TotalBytes $memTotal -UsedPct $memory.usedPct -Modules $memory.modules -DualChannelHint $memory.dualChannelHint))
    $scoreVolume = Find-SystemVolume -LogicalDisks $logicalDisksRaw -SystemDrive (Get-SystemDriveName)
    [void]$scoreParts.Add((Get-StorageScorePart -Disks $disks -SystemVolume $scoreVolume))
    [void]$scoreParts.Add((Get-GpuScorePart -Gpus $gpus))
    [void]$scoreParts.Add((Get-SystemScorePart -Activation $system.activation -SecureBoot $script:SecureBoot -SysVolumeFree $sysVolumeFree -UptimeSec $system.uptimeSec -OsBuildNum $osBuildNum -PowerPlan $system.powerPlan -Build $system.build))
} catch {
    Add-SectionFailure 'score' $_.Exception.Message
}
Stop-Timer 'score' $sectionTimer
$score.total = Get-ScoreTotal $scoreParts
$score.level = Get-ScoreLevel $score.total
$score.parts = $scoreParts.ToArray()
#endregion
