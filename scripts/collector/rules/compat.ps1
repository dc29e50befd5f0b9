#region compatibility rules
function New-CompatItem {
    param(
        [string]$Id,
        [string]$Name,
        [string]$Status,
        $Actual,
        [string]$Requirement,
        $Reason,
        $Detail
    )
    if ($null -ne $Reason) {
        $Reason = [string]$Reason
    }
    if ($null -ne $Detail) {
        $Detail = [string]$Detail
    }
    # record: CompatItem
    $item = [ordered]@{
        id = $Id
        name = $Name
        status = $Status
        actual = [string]$Actual
        requirement = $Requirement
        reason = $Reason
        detail = $Detail
    }
    return $item
}

function Check-CpuArch {
    param(
        $Arch
    )
    $arch = [string]$Arch
    if (Test-Blank $arch) {
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        $reason = Get-Text 'compat.cpu64.unknownReason'
        $detail = $null
    } elseif ($arch -eq 'x64' -or $arch -eq 'ARM64') {
        $status = 'pass'
        $actual = (Get-Text 'fmt.bit64') -f $arch
        $reason = $null
        $detail = Get-Text 'compat.cpu64.passDetail'
    } else {
        $status = 'fail'
        $actual = Get-Text 'fmt.bit32'
        $reason = Get-Text 'compat.cpu64.failReason'
        $detail = Get-Text 'compat.cpu64.failDetail'
    }
    return New-CompatItem 'c.arch.cpu64' (Get-Text 'compat.cpu64.name') $status $actual (Get-Text 'compat.cpu64.requirement') $reason $detail
}

function Check-CpuModel {
    param(
        $Brand
    )
    $class = Get-CpuModelClass $Brand
    $status = $class.Status
    if ($status -eq 'pass') {
        $reason = $null
        $detail = Get-Text 'compat.cpuModel.passDetail'
    } elseif ($status -eq 'fail') {
        $reason = Get-Text 'compat.cpuModel.failReason'
        $detail = Get-Text 'compat.cpuModel.failDetail'
    } else {
        $reason = Get-Text 'compat.cpuModel.warnReason'
        $detail = Get-Text 'compat.cpuModel.warnDetail'
    }
    return New-CompatItem 'c.cpu.model' (Get-Text 'compat.cpuModel.name') $status ([string]$Brand) (Get-Text 'compat.cpuModel.requirement') $reason $detail
}

function Check-CpuCores {
    param(
        $PhysicalCores,
        $LogicalCores
    )
    $cores = To-Num $PhysicalCores
    if ($null -eq $cores) {
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        # The pack has no text for this case: the reason stays empty.
        $reason = ''
        $detail = $null
    } elseif ($cores -ge 2) {
        $status = 'pass'
        if ($null -ne (To-Num $LogicalCores)) {
            $actual = (Get-Text 'fmt.coresThreads') -f (Format-Number $PhysicalCores), (Format-Number $LogicalCores)
        } else {
            $actual = (Get-Text 'fmt.coresOnly') -f (Format-Number $PhysicalCores)
        }
        $reason = $null
        $detail = Get-Text 'compat.cpuCores.passDetail'
    } else {
        $status = 'fail'
        $actual = (Get-Text 'fmt.coresOnly') -f (Format-Number $PhysicalCores)
        $reason = Get-Text 'compat.cpuCores.failReason'
        $detail = Get-Text 'compat.cpuCores.failDetail'
    }
    return New-CompatItem 'c.cpu.cores' (Get-Text 'compat.cpuCores.name') $status $actual (Get-Text 'compat.cpuCores.requirement') $reason $detail
}

function Check-CpuClock {
    param(
        $Mhz
    )
    $clock = To-Num $Mhz
    if ($null -eq $clock) {
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        $reason = $null
        $detail = $null
    } elseif ($clock -ge 1000) {
        $status = 'pass'
        $actual = (Get-Text 'fmt.mhz') -f (Format-Number $Mhz)
        $reason = $null
        $detail = Get-Text 'compat.cpuClock.passDetail'
    } else {
        $status = 'fail'
        $actual = (Get-Text 'fmt.mhz') -f (Format-Number $Mhz)
        $reason = Get-Text 'compat.cpuClock.failReason'
        $detail = Get-Text 'compat.cpuClock.failDetail'
    }
    return New-CompatItem 'c.cpu.clock' (Get-Text 'compat.cpuClock.name') $status $actual (Get-Text 'compat.cpuClock.requirement') $reason $detail
}

# The memory installed: the sum of the modules' capacities, or null unless every module read
# tells its capacity.
function Get-InstalledMemoryBytes {
    param(
        $Modules
    )
    $sum = [long]0
    $count = 0
    foreach ($module in $Modules) {
        if ($null -eq $module) {
            continue
        }
        $capacity = To-LongOrNull $module.capacityBytes
        if ($null -eq $capacity -or $capacity -le 0) {
            return $null
        }
        $sum += $capacity
        $count++
    }
    if ($count -eq 0) {
        return $null
    }
    return $sum
}

# The requirement is about installed memory; the memory usable by Windows is less by what the
# firmware and the graphics reserve (a 4 GB laptop may show 3.49 GB), and 32-bit Windows sees
# less than 4 GiB. So the modules' sum is judged where they were read, else the usable total;
# the shown value says which. A sum below the usable total (a virtual machine's memory grown
# after start) is no installed figure.
function Check-MemorySize {
    param(
        $TotalBytes,
        $Modules = $null
    )
    $total = To-Num $TotalBytes
    $installed = Get-InstalledMemoryBytes $Modules
    if ($null -ne $installed -and $null -ne $total -and $installed -lt $total) {
        $installed = $null
    }
    if ($null -ne $installed) {
        $total = [double]$installed
    }
    if ($null -eq $total -or $total -le 0) {
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        $reason = Get-Text 'compat.memSize.unknownReason'
        $detail = $null
    } else {
        $gb = Get-WholeGb $total
        if ($null -ne $installed) {
            $actual = (Get-Text 'fmt.gbInstalled') -f (Format-Number $gb)
        } else {
            $actual = (Get-Text 'fmt.gbUsable') -f (Format-Number $gb)
        }
        if ($gb -ge 8) {
            $status = 'pass'
            $reason = $null
            $detail = Get-Text 'compat.memSize.passDetail'
        } elseif ($gb -ge 4) {
            $status = 'pass'
            $reason = $null
            $detail = Get-Text 'compat.memSize.warnReason'
        } else {
            $status = 'fail'
            $reason = Get-Text 'compat.memSize.failReason'
            $detail = Get-Text 'compat.memSize.failDetail'
        }
    }
    return New-CompatItem 'c.mem.size' (Get-Text 'compat.memSize.name') $status $actual (Get-Text 'compat.memSize.requirement') $reason $detail
}

function Check-DiskSpace {
    param(
        $FreeBytes,
        $TotalBytes
    )
    $free = To-Num $FreeBytes
    $total = To-Num $TotalBytes
    if ($null -eq $free -or $null -eq $total) {
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        $reason = Get-Text 'compat.diskSpace.unknownReason'
        $detail = $null
    } else {
        $freeGb = Round-Tenth ($free / 1073741824.0)
        $totalGb = Round-Tenth ($total / 1073741824.0)
        $actual = (Get-Text 'fmt.diskAvail') -f (Format-Number $freeGb), (Format-Number $totalGb)
        if ($freeGb -ge 64) {
            $status = 'pass'
            $reason = $null
            $detail = Get-Text 'compat.diskSpace.passDetail'
        } else {
            $status = 'fail'
            $reason = Get-Text 'compat.diskSpace.failReason'
            $detail = Get-Text 'compat.diskSpace.failDetail'
        }
    }
    return New-CompatItem 'c.disk.space' (Get-Text 'compat.diskSpace.name') $status $actual (Get-Text 'compat.diskSpace.requirement') $reason $detail
}

function Check-Sse42 {
    param(
        $Instructions,
        $FeaturesOk,
        $SystemArch
    )
    $present = $false
    foreach ($instruction in $Instructions) {
        if ([string]$instruction -eq 'SSE4.2') {
            $present = $true
        }
    }
    if ($present) {
        $status = 'pass'
        $actual = Get-Text 'fmt.supported'
        $reason = $null
        $detail = Get-Text 'compat.sse42.passDetail'
    } elseif ($FeaturesOk -eq $true -and [string]$SystemArch -ne 'ARM64') {
        $status = 'fail'
        $actual = Get-Text 'fmt.unsupported'
        $reason = Get-Text 'compat.sse42.failReason'
        $detail = $null
    } else {
        # An ARM64 processor answers no for every x86 feature; that says nothing of its support.
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        $reason = Get-Text 'compat.sse42.unknownReason'
        $detail = $null
    }
    return New-CompatItem 'c.cpu.sse42' (Get-Text 'compat.sse42.name') $status $actual (Get-Text 'compat.sse42.requirement') $reason $detail
}

function Check-OsVersion {
    param(
        $Build
    )
    if ($null -eq $Build) {
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        $reason = Get-Text 'compat.osVersion.unknownReason'
        $detail = $null
    } elseif ($Build -ge 22000) {
        $status = 'pass'
        $actual = (Get-Text 'fmt.osWin11') -f (Format-Number $Build)
        $reason = $null
        $detail = Get-Text 'compat.osVersion.passDetail'
    } elseif ($Build -ge 19041) {
        $status = 'warn'
        $actual = (Get-Text 'fmt.osWin10') -f (Format-Number $Build)
        $reason = Get-Text 'compat.osVersion.warnReason'
        $detail = $null
    } else {
        $status = 'fail'
        $actual = (Get-Text 'fmt.osOther') -f (Format-Number $Build)
        $reason = Get-Text 'compat.osVersion.failReason'
        $detail = Get-Text 'compat.osVersion.failDetail'
    }
    return New-CompatItem 'c.os.version' (Get-Text 'compat.osVersion.name') $status $actual (Get-Text 'compat.osVersion.requirement') $reason $detail
}

# The four counts and the verdict over the items present: any fail blocks, else any warn warns.
function Get-CompatSummary {
    param(
        $Items
    )
    $summary = [pscustomobject]@{
        verdict = 'ok'
        passCount = 0
        warnCount = 0
        failCount = 0
        unknownCount = 0
    }
    foreach ($item in $Items) {
        if ($null -eq $item) {
            continue
        }
        $word = [string]$item.status
        if ($word -eq 'pass') {
            $summary.passCount = $summary.passCount + 1
        } elseif ($word -eq 'warn') {
            $summary.warnCount = $summary.warnCount + 1
        } elseif ($word -eq 'fail') {
            $summary.failCount = $summary.failCount + 1
        } else {
            $summary.unknownCount = $summary.unknownCount + 1
        }
    }
    if ($summary.failCount -gt 0) {
        $summary.verdict = 'blocked'
    } elseif ($summary.warnCount -gt 0) {
        $summary.verdict = 'warn'
    }
    return $summary
}
#endregion
