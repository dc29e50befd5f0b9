#region generic helpers
function Add-Warn {
    param(
        $Message
    )
    try {
        $text = [string]$Message
        if ([string]::IsNullOrWhiteSpace($text)) {
            return
        }
        $text = $text.Trim()
        if ($text.Length -gt 400) {
            $cut = 400
            # Never split a surrogate pair: half a character would reach the file as U+FFFD.
            if ([char]::IsHighSurrogate($text[$cut - 1])) {
                $cut = $cut - 1
            }
            $text = $text.Substring(0, $cut)
        }
        if ($script:Warnings.Count -ge 40) {
            return
        }
        foreach ($known in $script:Warnings) {
            if ([string]::Equals($known, $text, [System.StringComparison]::OrdinalIgnoreCase)) {
                return
            }
        }
        [void]$script:Warnings.Add($text)
    } catch {
        return
    }
}

function Clean-Text {
    param(
        $Value
    )
    if ($null -eq $Value) {
        return $null
    }
    try {
        $text = ([string]$Value).Trim()
        if ($text.Length -eq 0) {
            return $null
        }
        if ($text -match '^(?i)(n/?a|unknown|none|not available|not specified|default string|to be filled by o\.e\.m\.?|to be filled by oem|system serial number|system manufacturer|system product name|system version|oem|o\.e\.m\.|standard|base board|chassis manufacture|chassis serial number|asset tag|123456789|0|\.|-+)$') {
            return $null
        }
        return $text
    } catch {
        return $null
    }
}

function To-Num {
    param(
        $Value
    )
    if ($null -eq $Value) {
        return $null
    }
    # An empty or blank text is unread, never 0 (PowerShell converts "" to 0).
    if ($Value -is [string] -and [string]::IsNullOrWhiteSpace($Value)) {
        return $null
    }
    try {
        $number = [double]$Value
    } catch {
        return $null
    }
    if ([double]::IsNaN($number) -or [double]::IsInfinity($number)) {
        return $null
    }
    return $number
}

# A value outside the 32-bit range is unread (null): firmware tables write unsigned 32-bit
# values such as 4294967295 for "unknown", and one such field must not cost its section.
function To-IntOrNull {
    param(
        $Value
    )
    $number = To-Num $Value
    if ($null -eq $number) {
        return $null
    }
    $rounded = [Math]::Round($number)
    if ($rounded -lt -2147483648.0 -or $rounded -gt 2147483647.0) {
        return $null
    }
    return [int]$rounded
}

function To-LongOrNull {
    param(
        $Value
    )
    $number = To-Num $Value
    if ($null -eq $number) {
        return $null
    }
    # Adapters report the 64-bit maximum for an unknown speed; its double equals the limit.
    if ($number -ge 9223372036854775807.0 -or $number -le -9223372036854775808.0) {
        return $null
    }
    return [long][Math]::Round($number)
}

function Clamp-Score {
    param(
        [int]$Value
    )
    if ($Value -lt 0) {
        return 0
    }
    if ($Value -gt 100) {
        return 100
    }
    return $Value
}

function Format-Gb {
    param(
        $Bytes
    )
    $number = To-Num $Bytes
    if ($null -eq $number) {
        return '0'
    }
    return [string][Math]::Round($number / 1073741824.0, 1)
}

function Iso-Date {
    param(
        $Value
    )
    if ($null -eq $Value) {
        return $null
    }
    if ($Value -is [datetime]) {
        return $Value.ToString('yyyy-MM-ddTHH:mm:sszzz', [System.Globalization.CultureInfo]::InvariantCulture)
    }
    return $null
}

# -DateOnly for a calendar date (a BIOS or driver release): firmware writes it as midnight UTC
# ("20220711000000.000000+000"), which in local time is the previous evening west of UTC. Such
# a date keeps its calendar date, at local midnight.
function Cim-Date {
    param(
        $Value,
        [switch]$DateOnly
    )
    if ($null -eq $Value) {
        return $null
    }
    $date = $null
    if ($Value -is [datetime]) {
        $date = $Value
    } elseif ($Value -is [System.DateTimeOffset]) {
        $date = $Value.LocalDateTime
    } else {
        try {
            $date = ConvertFrom-DmtfDateTime -Text ([string]$Value)
        } catch {
            return $null
        }
    }
    if ($DateOnly -and $null -ne $date) {
        $utc = $date.ToUniversalTime()
        if ($date.TimeOfDay.Ticks -ne 0 -and $utc.TimeOfDay.Ticks -eq 0) {
            return [datetime]::SpecifyKind($utc.Date, [System.DateTimeKind]::Local)
        }
    }
    return $date
}

function Get-RegValue {
    param(
        [string]$Path,
        [string]$Name,
        $Default = $null
    )
    try {
        if (-not (Test-TimeLeft)) {
            return $Default
        }
        $item = Get-ItemProperty -LiteralPath $Path -Name $Name -ErrorAction Stop
        if ($null -eq $item) {
            return $Default
        }
        $prop = $item.PSObject.Properties[$Name]
        if ($null -eq $prop) {
            return $Default
        }
        $value = $prop.Value
        if ($value -is [array]) {
            # Multi-string and binary values stay arrays, even with one element (assign the
            # result; @() around the call would nest it).
            return , $value
        }
        return $value
    } catch {
        return $Default
    }
}

function Get-RegItem {
    param(
        [string]$Path
    )
    try {
        if (-not (Test-TimeLeft)) {
            return $null
        }
        $item = Get-ItemProperty -LiteralPath $Path -ErrorAction Stop
        return $item
    } catch {
        return $null
    }
}

function Get-CimSafe {
    param(
        [string]$Class,
        [string]$Namespace = 'root/cimv2',
        [string]$Filter = '',
        [int]$TimeoutSec = 8
    )
    try {
        $timeoutSec = Get-QueryTimeoutSec -TimeoutSec $TimeoutSec
        if ($timeoutSec -le 0) {
            return $null
        }
        $query = @{
            ClassName = $Class
            Namespace = $Namespace
            OperationTimeoutSec = $timeoutSec
            ErrorAction = 'Stop'
        }
        if (-not [string]::IsNullOrWhiteSpace($Filter)) {
            $query['Filter'] = $Filter
        }
        $instances = @(Get-CimInstance @query)
        if ($instances.Count -eq 0) {
            return $null
        }
        return $instances
    } catch {
        return $null
    }
}

function Get-CimOne {
    param(
        [string]$Class,
        [string]$Namespace = 'root/cimv2',
        [string]$Filter = '',
        [int]$TimeoutSec = 8
    )
    $instances = Get-CimSafe -Class $Class -Namespace $Namespace -Filter $Filter -TimeoutSec $TimeoutSec
    if ($null -eq $instances) {
        return $null
    }
    return @($instances)[0]
}

# Character codes as the monitor identity class gives them: null codes are skipped, 0 ends the text.
function Decode-U16 {
    param(
        $Values
    )
    if ($null -eq $Values) {
        return $null
    }
    try {
        $builder = New-Object System.Text.StringBuilder
        foreach ($value in @($Values)) {
            $code = To-IntOrNull $value
            if ($null -eq $code) {
                continue
            }
            if ($code -le 0) {
                break
            }
            [void]$builder.Append([char]$code)
        }
        $text = $builder.ToString().Trim()
        if ($text.Length -eq 0) {
            return $null
        }
        return $text
    } catch {
        return $null
    }
}

function Start-Timer {
    $timer = [System.Diagnostics.Stopwatch]::StartNew()
    return $timer
}

function Get-SectionLabel {
    param(
        [string]$Name
    )
    $label = [string](Get-PackNode -Path @('sections', $Name))
    if ([string]::IsNullOrEmpty($label)) {
        return $Name
    }
    return $label
}

function Stop-Timer {
    param(
        [string]$Name,
        $Timer
    )
    if ($null -eq $Timer) {
        return
    }
    try {
        [void]$Timer.Stop()
        $elapsedMs = [long]$Timer.ElapsedMilliseconds
        if ($elapsedMs -ge 2500) {
            Add-Warn ((Get-Text 'warnings.sectionSlow') -f (Get-SectionLabel $Name), [string]$elapsedMs)
        }
        if ($script:SkippedSources -gt 0) {
            Add-SectionFailure $Name ((Get-Text 'warnings.deadlineReached') -f [string]$script:SkippedSources)
            $script:SkippedSources = 0
        }
    } catch {
        return
    }
}

function Add-SectionFailure {
    param(
        [string]$Name,
        $ErrorText
    )
    try {
        Add-Warn ((Get-Text 'warnings.sectionFailed') -f (Get-SectionLabel $Name), [string]$ErrorText)
    } catch {
        return
    }
}
#endregion
