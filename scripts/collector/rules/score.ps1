#region score rule helpers
# The points of the first step whose minimum the value reaches; steps run from the highest down.
function Get-StepValue {
    param(
        $Steps,
        [double]$Value,
        $Default = 0
    )
    foreach ($step in $Steps) {
        if ($Value -ge $step[0]) {
            return $step[1]
        }
    }
    return $Default
}
#endregion

#region score rules
function New-ScorePart {
    param(
        [string]$Key,
        [string]$Label,
        [int]$Score,
        [double]$Weight,
        [string]$Note
    )
    # record: ScorePart
    $part = [ordered]@{
        key = $Key
        label = $Label
        score = $Score
        weight = $Weight
        note = $Note
    }
    return $part
}

# Generation points of the processor part: by Intel Core generation, else by the Ryzen series
# digit. The newest names (Core Ultra, Core 5/7, Ryzen AI) carry no number and take the top
# points; a supported Core i of an older generation (the Core X parts) takes the lowest
# supported generation's.
function Get-CpuGenerationPoints {
    param(
        $IntelGen,
        $Brand
    )
    $class = Get-CpuModelClass $Brand
    if ($null -ne $IntelGen) {
        $points = Get-StepValue -Steps @(@(12, 14), @(10, 11), @(8, 8)) -Value $IntelGen
        if ($points -eq 0 -and $class.Rule -eq 'coreI' -and $class.Status -eq 'pass' -and $class.IntelGen -eq $IntelGen) {
            $points = 8
        }
        return $points
    }
    if (@('coreUltra', 'coreSeries', 'ryzenAi') -contains $class.Rule) {
        return 14
    }
    if ($null -ne $class.RyzenDigit) {
        return (Get-StepValue -Steps @(@(7, 14), @(5, 12), @(3, 10)) -Value $class.RyzenDigit)
    }
    return 0
}

function Get-CpuSeriesText {
    param(
        $IntelGen,
        $Brand
    )
    if ($null -ne $IntelGen) {
        return ((Get-Text 'fmt.cpuSeriesIntel') -f (Format-Number $IntelGen))
    }
    $name = Remove-BrandMarks $Brand
    if ($name -match 'ryzen') {
        # The series as AMD writes it: 5000 for a Ryzen 7 5800X, not the tier digit 7 or the 5.
        if ($name -match '(\d)\d{3}') {
            return ((Get-Text 'fmt.cpuSeriesAmd') -f ($Matches[1] + '000'))
        }
        return (Get-Text 'fmt.cpuSeriesAmdGeneric')
    }
    return (Get-Text 'fmt.cpuSeriesOther')
}

function Get-CpuScorePart {
    param(
        $PhysicalCores,
        $LogicalCores,
        $IntelGen,
        $Brand,
        $Mhz,
        $UsagePct
    )
    $cores = To-Num $PhysicalCores
    $threads = To-Num $LogicalCores
    $clock = To-Num $Mhz
    $load = To-Num $UsagePct
    $points = 30
    if ($null -ne $cores) {
        $points += Get-StepValue -Steps @(@(16, 32), @(12, 28), @(8, 24), @(6, 18), @(4, 12), @(2, 6)) -Value $cores
    }
    if ($null -ne $threads) {
        $points += Get-StepValue -Steps @(@(32, 12), @(16, 10), @(8, 6), @(4, 3)) -Value $threads
    }
    $points += Get-CpuGenerationPoints -IntelGen $IntelGen -Brand $Brand
    if ($null -ne $clock) {
        $points += Get-StepValue -Steps @(@(3200, 8), @(2400, 6), @(1800, 4), @(1000, 2)) -Value $clock
    }
    if ($null -ne $load -and $load -ge 90) {
        $points -= 5
    }
    if ($null -ne $cores -and $null -ne $threads -and $null -ne $clock) {
        $series = Get-CpuSeriesText -IntelGen $IntelGen -Brand $Brand
        $note = (Get-Text 'score.notes.cpu') -f (Format-Number $PhysicalCores), (Format-Number $LogicalCores), $series, (Format-Number $Mhz)
    } elseif ($null -ne $cores) {
        $note = (Get-Text 'score.notes.cpuGeneric') -f (Format-Number $PhysicalCores), (Format-Number $LogicalCores), (Format-Number $Mhz)
    } else {
        $note = [string]$Brand
    }
    return New-ScorePart 'cpu' (Get-Text 'labels.cpu') (Clamp-Score $points) 0.25 $note
}

function Get-MemoryScorePart {
    param(
        $TotalBytes,
        $UsedPct,
        $Modules,
        $DualChannelHint
    )
    $total = To-Num $TotalBytes
    $points = 20
    $note = ''
    if ($null -ne $total -and $total -gt 0) {
        $gb = Get-WholeGb $total
        $points = Get-StepValue -Steps @(@(32, 100), @(16, 90), @(8, 72), @(4, 45)) -Value $gb -Default 20
        $used = To-Num $UsedPct
        if ($null -ne $used -and $used -ge 90) {
            $points -= 10
        }
        $points = Clamp-Score $points
        $typeText = ''
        $firstModule = $null
        foreach ($module in $Modules) {
            $firstModule = $module
            break
        }
        if ($null -ne $firstModule -and -not (Test-Blank $firstModule.type)) {
            $typeText = [string]$firstModule.type
        }
        if ($DualChannelHint -eq $true) {
            $channel = Get-Text 'labels.dualChannel'
        } else {
            $channel = Get-Text 'labels.singleChannel'
        }
        $note = (Get-Text 'score.notes.memory') -f (Format-Number (Round-Tenth ($total / 1073741824.0))), $typeText, (Format-Number $UsedPct), $channel
    }
    return New-ScorePart 'memory' (Get-Text 'labels.memory') $points 0.2 $note
}

# The disk the storage part rates: the first NVMe disk, else the last SSD, else the first disk.
function Select-ScoredDisk {
    param(
        $Disks
    )
    $first = $null
    $lastSsd = $null
    foreach ($disk in $Disks) {
        if ($null -eq $disk) {
            continue
        }
        if ([string]$disk.interfaceType -eq 'NVMe') {
            return $disk
        }
        if ($null -eq $first) {
            $first = $disk
        }
        if ([string]$disk.mediaType -eq 'SSD') {
            $lastSsd = $disk
        }
    }
    if ($null -ne $lastSsd) {
        return $lastSsd
    }
    return $first
}

function Get-StorageScorePart {
    param(
        $Disks,
        $SystemVolume
    )
    $disk = Select-ScoredDisk $Disks
    if ($null -eq $disk) {
        return New-ScorePart 'storage' (Get-Text 'labels.storage') 50 0.25 (Get-Text 'labels.unknownDisk')
    }
    $media = [string]$disk.mediaType
    if ($media -eq 'SSD' -and [string]$disk.interfaceType -eq 'NVMe') {
        $typeValue = 100
        $typeText = 'NVMe'
    } elseif ($media -eq 'SSD') {
        $typeValue = 88
        $typeText = 'SSD'
    } elseif ($media -eq 'HDD') {
        $typeValue = 55
        $typeText = 'HDD'
    } elseif ($media -eq 'SCM') {
        $typeValue = 95
        $typeText = 'SCM'
    } else {
        $typeValue = 65
        $typeText = Get-Text 'fmt.noData'
    }
    $health = [string]$disk.health
    if ($health -eq 'healthy') {
        $healthValue = 100
        $healthText = Get-Text 'status.healthy'
    } elseif ($health -eq 'warning') {
        $healthValue = 60
        $healthText = Get-Text 'status.warning'
    } elseif ($health -eq 'critical') {
        $healthValue = 20
        $healthText = Get-Text 'status.critical'
    } else {
        $healthValue = 70
        $healthText = Get-Text 'status.unknown'
    }
    $share = 0.0
    $freeText = '0'
    if ($null -ne $SystemVolume) {
        $size = To-Num $SystemVolume.Size
        $free = To-Num $SystemVolume.FreeSpace
        if ($null -ne $size -and $size -gt 0 -and $null -ne $free) {
            $share = $free / $size
            $freeText = Format-Number ([long][Math]::Round($share * 100.0))
        }
    }
    $freeValue = 100
    if ($share -lt 0.08) {
        $freeValue = 30
    } elseif ($share -lt 0.15) {
        $freeValue = 60
    } elseif ($share -lt 0.3) {
        $freeValue = 85
    }
    $value = [Math]::Round($typeValue * 0.5 + $healthValue * 0.3 + $freeValue * 0.2)
    $note = (Get-Text 'score.notes.storage') -f $typeText, $healthText, $freeText
    return New-ScorePart 'storage' (Get-Text 'labels.storage') (Clamp-Score $value) 0.25 $note
}

# Graphics tier of one adapter name, first pattern deciding; null when no pattern matches.
function Get-GpuTier {
    param(
        $Name
    )
    $tiers = @(
        @('(rtx\s*5\d{3}|rtx\s*4\d{3}|rx\s*9\d{3}|rx\s*7\d{3}|arc\s*[ab]\d{3})', 95),
        @('(rtx\s*3\d{3}|rx\s*6\d{3})', 86),
        @('rtx\s*20\d\d', 80),
        @('(gtx\s*16\d{2}|rx\s*5\d{3})', 76),
        @('(gtx\s*10\d{2})', 66),
        @('(iris\s*xe|iris\s*plus)', 55),
        @('(intel.*(uhd|hd\s*graphics)|radeon.*(vega|graphics))', 45)
    )
    $plain = Remove-BrandMarks $Name
    foreach ($tier in $tiers) {
        if ($plain -match $tier[0]) {
            return $tier[1]
        }
    }
    return $null
}

function Get-GpuScorePart {
    param(
        $Gpus
    )
    $adapters = @($Gpus | Where-Object { $null -ne $_ })
    if ($adapters.Count -eq 0) {
        return New-ScorePart 'gpu' (Get-Text 'labels.gpu') 60 0.15 (Get-Text 'fmt.noData')
    }
    $best = 55
    # The note names the adapter that gave the score: the first of the highest tier, or the
    # first adapter when none reaches the start value.
    $scorer = $null
    foreach ($adapter in $adapters) {
        $tier = Get-GpuTier $adapter.name
        if ($null -eq $tier) {
            $tier = 50
            if ($adapter.discrete -eq $true) {
                $tier = 60
            }
        }
        if ($tier -gt $best -or ($tier -eq $best -and $null -eq $scorer)) {
            $best = $tier
            $scorer = $adapter
        }
    }
    if ($null -eq $scorer) {
        $scorer = $adapters[0]
    }
    if ($scorer.discrete -eq $true) {
        $kind = Get-Text 'labels.discrete'
    } else {
        $kind = Get-Text 'labels.integrated'
    }
    $note = (Get-Text 'score.notes.gpu') -f [string]$scorer.name, $kind
    return New-ScorePart 'gpu' (Get-Text 'labels.gpu') $best 0.15 $note
}

function Get-SystemScorePart {
    param(
        $Activation,
        $SecureBoot,
        $SysVolumeFree,
        $UptimeSec,
        $OsBuildNum,
        $PowerPlan,
        $Build
    )
    $points = 70
    $activationText = Get-Text 'status.unknown'
    $activated = Get-Text 'status.activated'
    $grace = Get-Text 'status.grace'
    $notActivated = Get-Text 'status.notActivated'
    $state = [string]$Activation
    if (-not (Test-Blank $state)) {
        if ($state -eq $activated) {
            $points += 12
            $activationText = $activated
        } elseif ($state -eq $grace) {
            $points += 6
            $activationText = $grace
        } elseif ($state -eq $notActivated) {
            $points -= 15
            $activationText = $notActivated
        }
    }
    if ($SecureBoot -eq $true) {
        $points += 6
    }
    $free = To-Num $SysVolumeFree
    if ($null -ne $free -and $free -ge 68719476736) {
        $points += 6
    }
    $uptime = To-Num $UptimeSec
    if ($null -ne $uptime -and $uptime -gt 0) {
        if ($uptime / 86400.0 -le 30) {
            $points += 3
        } else {
            $points -= 6
        }
    }
    $buildNum = To-Num $OsBuildNum
    if ($null -ne $buildNum -and $buildNum -ge 22621) {
        $points += 3
    }
    $plan = [string]$PowerPlan
    if (-not (Test-Blank $plan)) {
        if ($plan -eq (Get-Text 'labels.planPowerSaver')) {
            $points -= 6
        } elseif ($plan -eq (Get-Text 'labels.planHighPerformance') -or $plan -eq (Get-Text 'labels.planUltimate')) {
            $points += 2
        }
    }
    $reportedBuild = To-IntOrNull $Build
    if ($null -ne $reportedBuild -and $reportedBuild -lt 19045) {
        $points -= 5
    }
    if ($SecureBoot -eq $true) {
        $secureBootText = Get-Text 'status.on'
    } elseif ($SecureBoot -eq $false) {
        $secureBootText = Get-Text 'status.off'
    } else {
        $secureBootText = Get-Text 'status.unknown'
    }
    $hours = 0
    if ($null -ne $uptime) {
        $hours = [long][Math]::Round($uptime / 3600.0)
    }
    $note = (Get-Text 'score.notes.system') -f $activationText, $secureBootText, (Format-Gb $SysVolumeFree), (Format-Number $hours)
    return New-ScorePart 'system' (Get-Text 'labels.system') (Clamp-Score $points) 0.15 $note
}

# The weighted sum over the parts present (no rescaling), rounded half to even.
function Get-ScoreTotal {
    param(
        $Parts
    )
    $sum = 0.0
    foreach ($part in $Parts) {
        if ($null -ne $part) {
            $sum += [double]$part.score * [double]$part.weight
        }
    }
    return [int][Math]::Round($sum)
}

function Get-ScoreLevel {
    param(
        $Total
    )
    return (Get-StepValue -Steps @(@(90, 'excellent'), @(80, 'good'), @(60, 'fair')) -Value $Total -Default 'poor')
}
#endregion
