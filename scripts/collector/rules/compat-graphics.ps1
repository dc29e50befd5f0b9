#region compatibility rules: graphics and display
# The adapter the driver checks judge: the first discrete one, else the first one.
function Select-DriverAdapter {
    param(
        $Gpus
    )
    $first = $null
    foreach ($gpu in $Gpus) {
        if ($null -eq $gpu) {
            continue
        }
        if ($gpu.discrete -eq $true) {
            return $gpu
        }
        if ($null -eq $first) {
            $first = $gpu
        }
    }
    return $first
}

# The first ten characters of a driver date that begins yyyy-MM-dd, else null.
function Get-DriverDateText {
    param(
        $DriverDate
    )
    $text = [string]$DriverDate
    if ($text -match '^\d{4}-\d{2}-\d{2}') {
        return $text.Substring(0, 10)
    }
    return $null
}

# Whole months (30.44 days) from the driver date's midnight to Now, never below 0; null when the
# date does not parse.
function Get-DriverAgeMonths {
    param(
        $DateText,
        $Now
    )
    if ($null -eq $DateText -or $null -eq $Now) {
        return $null
    }
    try {
        $released = [datetime]::ParseExact([string]$DateText, 'yyyy-MM-dd', [System.Globalization.CultureInfo]::InvariantCulture)
    } catch {
        return $null
    }
    $months = [long][Math]::Floor(([datetime]$Now - $released).TotalDays / 30.44)
    if ($months -lt 0) {
        return 0
    }
    return $months
}

function Test-DirectX12Level {
    param(
        $DirectX
    )
    if ($null -eq $DirectX -or (Test-Blank $DirectX.featureLevel)) {
        return $false
    }
    $major = To-Num $DirectX.major
    return ($null -ne $major -and $major -ge 12)
}

function Check-DirectX12 {
    param(
        $DirectX
    )
    $level = $null
    $d3d12 = $null
    if ($null -ne $DirectX) {
        $level = $DirectX.featureLevel
        $d3d12 = $DirectX.d3d12
    }
    $major = $null
    if ($null -ne $DirectX) {
        $major = To-Num $DirectX.major
    }
    $status = 'unknown'
    $actual = Get-Text 'fmt.noData'
    $reason = Get-Text 'compat.dx12.unknownReason'
    $detail = $null
    if (-not (Test-Blank $level)) {
        if ($null -ne $major -and $major -ge 12) {
            $status = 'pass'
            $actual = (Get-Text 'fmt.featureLevel') -f [string]$level
            $reason = $null
            $detail = Get-Text 'compat.dx12.passDetail'
        } elseif ($null -ne $major) {
            $status = 'fail'
            $actual = (Get-Text 'fmt.featureLevel') -f [string]$level
            $reason = Get-Text 'compat.dx12.failReason'
            $detail = Get-Text 'compat.dx12.failDetail'
        }
    } elseif ($d3d12 -eq $true) {
        $status = 'pass'
        $actual = Get-Text 'fmt.supported'
        $reason = $null
        $detail = Get-Text 'compat.dx12.passDetail'
    } elseif ($d3d12 -eq $false) {
        $status = 'fail'
        $actual = Get-Text 'fmt.unsupported'
        $reason = Get-Text 'compat.dx12.failReason'
        $detail = Get-Text 'compat.dx12.failDetail'
    }
    return New-CompatItem 'c.gfx.dx12' (Get-Text 'compat.dx12.name') $status $actual (Get-Text 'compat.dx12.requirement') $reason $detail
}

function Check-Wddm {
    param(
        $DirectX
    )
    if (Test-DirectX12Level $DirectX) {
        $status = 'pass'
        $actual = Get-Text 'fmt.wddmInferred'
        $reason = $null
        $detail = Get-Text 'compat.wddm.passDetail'
    } else {
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        $reason = Get-Text 'compat.wddm.unknownReason'
        $detail = $null
    }
    return New-CompatItem 'c.gfx.wddm' (Get-Text 'compat.wddm.name') $status $actual (Get-Text 'compat.wddm.requirement') $reason $detail
}

function Check-Display {
    param(
        $Displays
    )
    $primary = $null
    foreach ($display in $Displays) {
        if ($null -ne $display -and $display.primary -eq $true) {
            $primary = $display
            break
        }
    }
    if ($null -eq $primary) {
        return New-CompatItem 'c.display.basic' (Get-Text 'compat.display.name') 'unknown' (Get-Text 'fmt.noData') (Get-Text 'compat.display.requirement') (Get-Text 'compat.display.unknownReason') $null
    }
    $width = $null
    $height = $null
    if ([string]$primary.resolution -match '^(\d+)x(\d+)$') {
        $width = [long]$Matches[1]
        $height = [long]$Matches[2]
    }
    $size = To-Num $primary.sizeInch
    $sizeFine = $null -eq $size -or $size -ge 9
    # Judged on the longer and the shorter side, so a portrait screen counts like its landscape self.
    $resolutionFine = $null -ne $width -and [Math]::Max($width, $height) -ge 1280 -and [Math]::Min($width, $height) -ge 720
    if ($null -ne $size -and $null -ne $width) {
        $actual = (Get-Text 'fmt.resWithSize') -f (Format-Number $size), (Format-Number $width), (Format-Number $height)
    } elseif ($null -ne $size) {
        $actual = (Get-Text 'fmt.inch') -f (Format-Number $size)
    } elseif ($null -ne $width) {
        $actual = (Get-Text 'fmt.resOnly') -f (Format-Number $width), (Format-Number $height)
    } else {
        $actual = Get-Text 'fmt.noData'
    }
    if ($sizeFine -and $resolutionFine) {
        $status = 'pass'
        $reason = $null
        $detail = Get-Text 'compat.display.passDetail'
    } else {
        $status = 'warn'
        $reason = Get-Text 'compat.display.warnReason'
        $detail = $null
    }
    return New-CompatItem 'c.display.basic' (Get-Text 'compat.display.name') $status $actual (Get-Text 'compat.display.requirement') $reason $detail
}

function Check-GpuDriver {
    param(
        $Adapter,
        $DirectX
    )
    $status = 'unknown'
    $actual = Get-Text 'fmt.noData'
    $reason = Get-Text 'compat.gpuDriver.unknownReason'
    $detail = $null
    if ($null -ne $Adapter) {
        $version = [string]$Adapter.driverVersion
        $maker = [string]$Adapter.vendor
        if (Test-Blank $maker) {
            $maker = [string]$Adapter.name
        }
        $dateText = Get-DriverDateText $Adapter.driverDate
        $driverText = $null
        if (-not (Test-Blank $version)) {
            $driverText = ($maker + ' ' + $version).Trim()
            if ($null -ne $dateText) {
                $driverText = $driverText + ' / ' + $dateText
            }
        }
        $deviceStatus = [string](Clean-Text $Adapter.status)
        $fault = -not (Test-Blank $deviceStatus) -and $deviceStatus -ne 'OK'
        if ($null -eq $driverText) {
            if ($fault) {
                $status = 'fail'
                $actual = $deviceStatus
                $reason = Get-Text 'compat.gpuDriver.failReason'
                $detail = Get-Text 'compat.gpuDriver.failDetail'
            }
        } elseif ($fault) {
            $status = 'fail'
            $actual = $driverText
            $reason = Get-Text 'compat.gpuDriver.failReason'
            $detail = Get-Text 'compat.gpuDriver.failDetail'
        } elseif (Test-DirectX12Level $DirectX) {
            $status = 'pass'
            $actual = $driverText
            $reason = $null
            $detail = (Get-Text 'compat.gpuDriver.passDetail') + (Get-Text 'compat.gpuDriver.wddmInferred')
        } else {
            $actual = $driverText
        }
    }
    return New-CompatItem 'gpu.driver' (Get-Text 'compat.gpuDriver.name') $status $actual (Get-Text 'compat.gpuDriver.requirement') $reason $detail
}

function Check-GpuDriverAge {
    param(
        $Adapter,
        $Now
    )
    $status = 'unknown'
    $actual = Get-Text 'fmt.noData'
    $reason = Get-Text 'compat.gpuDriverAge.unknownReason'
    $detail = $null
    if ($null -ne $Adapter) {
        $dateText = Get-DriverDateText $Adapter.driverDate
        $months = Get-DriverAgeMonths -DateText $dateText -Now $Now
        if ($null -ne $months) {
            $actual = (Get-Text 'fmt.driverDateMonths') -f $dateText, (Format-Number $months)
            if ($months -gt 18) {
                $status = 'warn'
                $reason = (Get-Text 'compat.gpuDriverAge.warnReason') -f (Format-Number $months)
                $detail = Get-Text 'compat.gpuDriverAge.warnDetail'
            } else {
                $status = 'pass'
                $reason = $null
                $detail = Get-Text 'compat.gpuDriverAge.passDetail'
            }
        }
    }
    return New-CompatItem 'gpu.driverAge' (Get-Text 'compat.gpuDriverAge.name') $status $actual (Get-Text 'compat.gpuDriverAge.requirement') $reason $detail
}
#endregion
