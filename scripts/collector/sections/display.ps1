#region display helpers
# Name, maker and size of one monitor from its identity record and its basic parameters.
function Get-MonitorFacts {
    param(
        $Monitor,
        $ParamsByInstance
    )
    $facts = [pscustomobject]@{
        manufacturer = $null
        friendlyName = $null
        sizeInch = $null
    }
    if ($null -eq $Monitor) {
        return $facts
    }
    $facts.manufacturer = Decode-U16 (Get-ItemValue $Monitor 'ManufacturerName')
    $facts.friendlyName = Decode-U16 (Get-ItemValue $Monitor 'UserFriendlyName')
    $instance = [string](Get-ItemValue $Monitor 'InstanceName')
    if ($instance.Length -gt 0 -and $ParamsByInstance.ContainsKey($instance)) {
        $params = $ParamsByInstance[$instance]
        $widthCm = To-Num (Get-ItemValue $params 'MaxHorizontalImageSize')
        $heightCm = To-Num (Get-ItemValue $params 'MaxVerticalImageSize')
        if ($null -ne $widthCm -and $null -ne $heightCm -and $widthCm -gt 0 -and $heightCm -gt 0) {
            $facts.sizeInch = [Math]::Round([Math]::Sqrt($widthCm * $widthCm + $heightCm * $heightCm) / 2.54, 1)
        }
    }
    return $facts
}

# The monitor names Windows gives when it knows nothing better, in English and in Chinese
# ("\u901A\u7528\u5373\u63D2\u5373\u7528\u76D1\u89C6\u5668", generic PnP monitor).
function Test-GenericMonitorName {
    param(
        [string]$Name
    )
    return ($Name -match '(?i)generic|\u901A\u7528')
}
#endregion

# -- run --
#region section display
$displays = [System.Collections.Generic.List[object]]::new()
$sectionTimer = Start-Timer
try {
    $monitorIds = @(Get-CimSafe -Class 'WmiMonitorID' -Namespace 'root/wmi' -TimeoutSec 5)
    $monitorParams = @(Get-CimSafe -Class 'WmiMonitorBasicDisplayParams' -Namespace 'root/wmi' -TimeoutSec 5)
    $paramsByInstance = @{}
    foreach ($params in $monitorParams) {
        if ($null -eq $params) {
            continue
        }
        $instance = [string](Get-ItemValue $params 'InstanceName')
        if ($instance.Length -gt 0) {
            $paramsByInstance[$instance] = $params
        }
    }

    $displayDevices = Get-DisplayDevices
    if ($null -eq $displayDevices) {
        $displayDevices = @()
    }
    foreach ($device in $displayDevices) {
        if ($null -eq $device) {
            continue
        }
        $edidCode = $null
        $codeMatch = [regex]::Match([string]$device.monitorId, '(?i)DISPLAY#([0-9A-Z]{3}[0-9A-F]{4})#')
        if ($codeMatch.Success) {
            $edidCode = $codeMatch.Groups[1].Value.ToUpperInvariant()
        }
        $matched = $null
        if ($null -ne $edidCode) {
            foreach ($monitor in $monitorIds) {
                if ($null -ne $monitor -and ([string](Get-ItemValue $monitor 'InstanceName')).IndexOf($edidCode, [System.StringComparison]::OrdinalIgnoreCase) -ge 0) {
                    $matched = $monitor
                    break
                }
            }
        }
        $facts = Get-MonitorFacts $matched $paramsByInstance
        $maker = $facts.manufacturer
        if ($null -eq $maker -and $null -ne $edidCode) {
            $maker = $edidCode.Substring(0, 3)
        }
        $displayName = $facts.friendlyName
        if ($null -eq $displayName) {
            $userName = Clean-Text $device.monitorName
            if ($null -ne $userName -and -not (Test-GenericMonitorName $userName)) {
                $displayName = $userName
            } elseif ($null -ne $maker) {
                $displayName = $maker + ' ' + (Get-Text 'labels.monitor')
            } else {
                $displayName = Get-Text 'labels.monitor'
            }
        }
        $resolution = $null
        if ($null -ne $device.width -and $null -ne $device.height -and $device.width -gt 0 -and $device.height -gt 0) {
            $resolution = [string]$device.width + 'x' + [string]$device.height
        }
        $refresh = $null
        if ($null -ne $device.refreshHz -and $device.refreshHz -gt 0) {
            $refresh = $device.refreshHz
        }
        # record: DisplayInfo
        $display = [ordered]@{
            name = $displayName
            manufacturer = $maker
            resolution = $resolution
            refreshHz = $refresh
            sizeInch = $facts.sizeInch
            primary = [bool]$device.primary
        }
        [void]$displays.Add($display)
    }

    if ($displays.Count -eq 0) {
        $desktopMonitor = Get-CimOne -Class 'Win32_DesktopMonitor' -TimeoutSec 5
        $primaryId = [string](Get-ItemValue $desktopMonitor 'PNPDeviceID')
        $monitorIndex = 0
        foreach ($monitor in $monitorIds) {
            if ($null -eq $monitor) {
                continue
            }
            $facts = Get-MonitorFacts $monitor $paramsByInstance
            if ($primaryId.Length -gt 0) {
                $isPrimary = ([string](Get-ItemValue $monitor 'InstanceName')).StartsWith($primaryId, [System.StringComparison]::OrdinalIgnoreCase)
            } else {
                $isPrimary = ($monitorIndex -eq 0)
            }
            $displayName = $facts.friendlyName
            if ($null -eq $displayName) {
                if ($null -ne $facts.manufacturer) {
                    $displayName = $facts.manufacturer + ' ' + (Get-Text 'labels.monitor')
                } else {
                    $displayName = Get-Text 'labels.monitor'
                }
            }
            $resolution = $null
            $refresh = $null
            if ($isPrimary) {
                $resolution = $system.resolution
                $refresh = $system.refreshHz
            }
            # record: DisplayInfo
            $display = [ordered]@{
                name = $displayName
                manufacturer = $facts.manufacturer
                resolution = $resolution
                refreshHz = $refresh
                sizeInch = $facts.sizeInch
                primary = [bool]$isPrimary
            }
            [void]$displays.Add($display)
            $monitorIndex += 1
        }
    }

    # The primary display's own mode describes the primary screen better than the first video
    # controller the system section took it from, which may drive another screen.
    foreach ($display in $displays) {
        if ($display.primary -and $null -ne $display.resolution) {
            $system.resolution = $display.resolution
            break
        }
    }
    foreach ($display in $displays) {
        if ($display.primary -and $null -ne $display.refreshHz) {
            $system.refreshHz = $display.refreshHz
            break
        }
    }

    if ($displays.Count -eq 0) {
        Add-Warn (Get-Text 'warnings.displayMissing')
    }
} catch {
    Add-SectionFailure 'display' $_.Exception.Message
}
Stop-Timer 'display' $sectionTimer
#endregion
