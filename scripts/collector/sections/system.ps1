#region system helpers
function Get-PowerPlanName {
    $schemeText = Get-SystemToolOutput 'powercfg.exe' '/getactivescheme'
    if ([string]::IsNullOrWhiteSpace($schemeText)) {
        return $null
    }
    try {
        $guidMatch = [regex]::Match($schemeText, '([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})')
        if ($guidMatch.Success) {
            $builtIn = @{
                '381b4222-f694-41f0-9685-ff5bb260df2e' = (Get-Text 'labels.planBalanced')
                '8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c' = (Get-Text 'labels.planHighPerformance')
                'a1841308-3541-4fab-bc81-f71556f20b4a' = (Get-Text 'labels.planPowerSaver')
                'e9a42b02-d5df-448d-aa00-03f14749eb61' = (Get-Text 'labels.planUltimate')
            }
            $guid = $guidMatch.Groups[1].Value.ToLowerInvariant()
            if ($builtIn.ContainsKey($guid)) {
                return [string]$builtIn[$guid]
            }
        }
        # A maker's or the user's own plan: the name in the last parentheses, unless it is
        # garbled by a console code page that could not show it.
        $nameMatch = [regex]::Match($schemeText, '\(([^()]+)\)\s*$')
        if ($nameMatch.Success) {
            $planName = $nameMatch.Groups[1].Value.Trim()
            if ($planName.Length -gt 0 -and $planName.IndexOf([char]0xFFFD) -lt 0) {
                return $planName
            }
        }
    } catch {
        return (Get-Text 'labels.customPowerPlan')
    }
    return (Get-Text 'labels.customPowerPlan')
}

# The operating system version from the CurrentVersion key. Its CurrentVersion value stays
# "6.3" on Windows 10 and 11, so only the major and minor numbers count; null without them.
function Get-RegistryOsVersion {
    param(
        $CurrentVersion
    )
    try {
        $major = To-IntOrNull (Get-ItemValue $CurrentVersion 'CurrentMajorVersionNumber')
        $minor = To-IntOrNull (Get-ItemValue $CurrentVersion 'CurrentMinorVersionNumber')
        if ($null -eq $major -or $null -eq $minor) {
            return $null
        }
        $buildText = [string](Get-ItemValue $CurrentVersion 'CurrentBuildNumber')
        if ([string]::IsNullOrWhiteSpace($buildText)) {
            return ([string]$major + '.' + [string]$minor)
        }
        return ([string]$major + '.' + [string]$minor + '.' + $buildText.Trim())
    } catch {
        return $null
    }
}

# ProductName keeps saying "Windows 10" on Windows 11; builds from 22000 on are Windows 11.
function Repair-ProductName {
    param(
        [string]$Name,
        $Build
    )
    $buildNumber = $null
    try {
        $buildNumber = To-IntOrNull $Build
    } catch {
        $buildNumber = $null
    }
    if ($null -ne $buildNumber -and $buildNumber -ge 22000) {
        return ($Name -replace '(?i)\bWindows 10\b', 'Windows 11')
    }
    return $Name
}

# Seconds between a start-up time and now, both taken in UTC so a clock change in between
# does not shift the result; 0 for a start-up in the future.
function Get-UptimeSeconds {
    param(
        $BootTime,
        $Now
    )
    if ($null -eq $BootTime -or $null -eq $Now) {
        return [long]0
    }
    $seconds = ($Now.ToUniversalTime() - $BootTime.ToUniversalTime()).TotalSeconds
    $rounded = [long][Math]::Round($seconds)
    if ($rounded -lt 0) {
        return [long]0
    }
    return $rounded
}

function Get-ArchitectureName {
    param(
        [string]$ProcessorArchitecture,
        $OsArchitecture
    )
    if ($ProcessorArchitecture -match '(?i)arm64') {
        return 'ARM64'
    }
    if ($ProcessorArchitecture -match '(?i)amd64') {
        return 'x64'
    }
    if ($ProcessorArchitecture -match '(?i)^x86$') {
        return 'x86'
    }
    if ($null -ne $OsArchitecture -and ([string]$OsArchitecture) -match '(?i)arm') {
        return 'ARM64'
    }
    return $null
}

# State word of the system volume's BitLocker protection, or null when no volume is listed.
function Get-BitLockerWord {
    param(
        $Volumes,
        [string]$SystemDrive
    )
    $letter = ([string]$SystemDrive).TrimEnd(':')
    $target = $null
    foreach ($volume in @($Volumes)) {
        if ($null -eq $volume) {
            continue
        }
        if ($null -eq $target) {
            $target = $volume
        }
        if (([string](Get-ItemValue $volume 'DriveLetter')).StartsWith($letter, [System.StringComparison]::Ordinal)) {
            $target = $volume
            break
        }
    }
    if ($null -eq $target) {
        return $null
    }
    $protection = To-IntOrNull (Get-ItemValue $target 'ProtectionStatus')
    if ($protection -eq 1) {
        return (Get-Text 'fmt.bitLockerOn')
    }
    if ($protection -eq 0) {
        return (Get-Text 'fmt.bitLockerOff')
    }
    return (Get-Text 'fmt.bitLockerUnknown')
}
#endregion

# -- run --
#region section system
# record: SystemInfo
$system = [ordered]@{
    caption = $null
    osName = $null
    version = $null
    build = $null
    ubr = $null
    displayVersion = $null
    arch = $null
    installDate = $null
    lastBoot = $null
    uptimeSec = 0
    activation = $null
    activationType = $null
    powerPlan = $null
    fastStartup = $null
    bitLocker = $null
    hyperV = $null
    manufacturer = $null
    model = $null
    serial = $null
    domain = $null
    timeZone = $null
    hostname = [string]$env:COMPUTERNAME
    username = [string]$env:USERNAME
    resolution = $null
    refreshHz = $null
}
$sectionTimer = Start-Timer
try {
    $currentVersion = Get-RegItem -Path 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion'

    if ($null -ne $osInfo) {
        $system.version = [string](Get-ItemValue $osInfo 'Version')
        $system.build = [string](Get-ItemValue $osInfo 'BuildNumber')
    }
    if ([string]::IsNullOrEmpty($system.version)) {
        $system.version = Get-RegistryOsVersion $currentVersion
    }
    if ([string]::IsNullOrEmpty($system.build)) {
        $system.build = [string](Get-ItemValue $currentVersion 'CurrentBuildNumber')
    }
    if ([string]::IsNullOrEmpty($system.version) -or [string]::IsNullOrEmpty($system.build)) {
        $processVersion = $null
        try {
            $processVersion = Get-OsVersion
        } catch {
            $processVersion = $null
        }
        if ($null -ne $processVersion) {
            if ([string]::IsNullOrEmpty($system.version)) {
                $system.version = [string]$processVersion
            }
            if ([string]::IsNullOrEmpty($system.build)) {
                $system.build = [string]$processVersion.Build
            }
        }
    }

    if ($null -ne $osInfo) {
        $system.osName = Clean-Text (Get-ItemValue $osInfo 'Caption')
    }
    if ($null -eq $system.osName) {
        $productName = [string](Get-ItemValue $currentVersion 'ProductName')
        if ($productName.Length -gt 0) {
            $system.osName = Repair-ProductName $productName $system.build
        }
    }
    if ($null -ne $system.osName) {
        $system.caption = $system.osName -replace '^(?i)Microsoft\s+', ''
    }
    if ([string]::IsNullOrEmpty($system.caption)) {
        $system.caption = Get-Text 'labels.unknownSystem'
        $system.osName = Get-Text 'labels.unknownSystem'
        Add-Warn (Get-Text 'warnings.noOs')
    }

    $ubr = To-LongOrNull (Get-ItemValue $currentVersion 'UBR')
    if ($null -ne $ubr -and $ubr -ne 0) {
        $system.ubr = [string]$ubr
    }
    $displayVersion = [string](Get-ItemValue $currentVersion 'DisplayVersion')
    if ($displayVersion.Length -gt 0) {
        $system.displayVersion = $displayVersion
    }
    $system.arch = Get-ArchitectureName ([string]$env:PROCESSOR_ARCHITECTURE) (Get-ItemValue $osInfo 'OSArchitecture')

    $installed = Cim-Date (Get-ItemValue $osInfo 'InstallDate')
    if ($null -eq $installed) {
        $installSeconds = To-LongOrNull (Get-ItemValue $currentVersion 'InstallDate')
        if ($null -ne $installSeconds -and $installSeconds -gt 0) {
            $installed = (New-Object -TypeName System.DateTime -ArgumentList 1970, 1, 1, 0, 0, 0, ([System.DateTimeKind]::Utc)).AddSeconds($installSeconds).ToLocalTime()
        }
    }
    $system.installDate = Iso-Date $installed
    $bootTime = Cim-Date (Get-ItemValue $osInfo 'LastBootUpTime')
    $system.lastBoot = Iso-Date $bootTime
    $system.uptimeSec = Get-UptimeSeconds $bootTime (Get-Date)

    $system.powerPlan = Get-PowerPlanName
    $hiberboot = To-IntOrNull (Get-RegValue -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Power' -Name 'HiberbootEnabled')
    if ($null -ne $hiberboot) {
        $system.fastStartup = ($hiberboot -eq 1)
    }
    if ($script:IsAdmin) {
        $encryptable = @(Get-CimSafe -Class 'Win32_EncryptableVolume' -Namespace 'root/cimv2/security/microsoftvolumeencryption' -TimeoutSec 4)
        $system.bitLocker = Get-BitLockerWord $encryptable (Get-SystemDriveName)
    }
    $system.hyperV = To-TruthOrNull (Get-ItemValue $csInfo 'HypervisorPresent')

    $system.manufacturer = Clean-Text (Get-ItemValue $csInfo 'Manufacturer')
    $system.model = Clean-Text (Get-ItemValue $csInfo 'Model')
    if ($null -eq $system.manufacturer -or $null -eq $system.model) {
        $product = Get-CimOne -Class 'Win32_ComputerSystemProduct'
        if ($null -eq $system.manufacturer) {
            $system.manufacturer = Clean-Text (Get-ItemValue $product 'Vendor')
        }
        if ($null -eq $system.model) {
            $system.model = Clean-Text (Get-ItemValue $product 'Version')
        }
    }
    $system.serial = Clean-Text (Get-ItemValue $biosInfo 'SerialNumber')
    $system.domain = Clean-Text (Get-ItemValue $csInfo 'Domain')

    $zoneId = $null
    try {
        if (Test-TimeLeft) {
            $zoneId = [string](Get-TimeZone -ErrorAction Stop).Id
        }
    } catch {
        $zoneId = $null
    }
    if ([string]::IsNullOrWhiteSpace($zoneId)) {
        $zoneId = Get-RegValue -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\TimeZoneInformation' -Name 'TimeZoneKeyName'
    }
    $system.timeZone = Clean-Text $zoneId

    # The first controller with a current mode; the displays section puts the primary
    # display's mode in its place when it finds one.
    foreach ($video in $videoList) {
        if ($null -eq $video) {
            continue
        }
        $width = To-IntOrNull (Get-ItemValue $video 'CurrentHorizontalResolution')
        $height = To-IntOrNull (Get-ItemValue $video 'CurrentVerticalResolution')
        if ($null -ne $width -and $null -ne $height -and $width -gt 0 -and $height -gt 0) {
            $system.resolution = [string]$width + 'x' + [string]$height
            $system.refreshHz = To-IntOrNull (Get-ItemValue $video 'CurrentRefreshRate')
            break
        }
    }
} catch {
    Add-SectionFailure 'system' $_.Exception.Message
}
Stop-Timer 'system' $sectionTimer
#endregion
