#region system value helpers
# The value of one named property of a registry item or a management record; null when absent.
function Get-ItemValue {
    param(
        $Item,
        [string]$Name
    )
    if ($null -eq $Item) {
        return $null
    }
    try {
        $prop = $Item.PSObject.Properties[$Name]
        if ($null -eq $prop) {
            return $null
        }
        return $prop.Value
    } catch {
        return $null
    }
}

# A truth value from what the system gives: booleans, 0/1 and the words true/false; else null.
function To-TruthOrNull {
    param(
        $Value
    )
    if ($null -eq $Value) {
        return $null
    }
    if ($Value -is [bool]) {
        return $Value
    }
    $text = ([string]$Value).Trim()
    if ($text -match '^(?i)true$') {
        return $true
    }
    if ($text -match '^(?i)false$') {
        return $false
    }
    $number = To-Num $text
    if ($null -ne $number) {
        return ($number -ne 0)
    }
    return $null
}

# The drive Windows runs from ("C:"). Elevated, the drive of the system folders the system
# names: SystemDrive is a variable like any other, which the signed-in user may set. Otherwise
# the SystemDrive variable, as read.
function Get-SystemDriveName {
    if (-not $script:Elevated) {
        return [string]$env:SystemDrive
    }
    foreach ($folder in (Get-SystemFolders)) {
        return $folder.Substring(0, 2).ToUpperInvariant()
    }
    return ''
}

# Standard output of a tool of the System32 folder, its error output dropped; null when it
# could not run. It runs to its end, within the run's deadline.
function Get-SystemToolOutput {
    param(
        [string]$Name,
        [string]$ArgumentText
    )
    $toolPath = $Name
    if (-not [string]::IsNullOrWhiteSpace($env:SystemRoot)) {
        $toolPath = ([string]$env:SystemRoot).TrimEnd('\') + '\System32\' + $Name
    }
    $run = Invoke-Program -FilePath $toolPath -ArgumentText $ArgumentText
    if ($null -eq $run) {
        return $null
    }
    return [string]$run.Output
}

# The name under a numeric code in a code map; null for an unknown code (or one outside 32 bits).
function Get-CodeName {
    param(
        $Map,
        $Code
    )
    try {
        $number = To-IntOrNull $Code
        if ($null -ne $number -and $Map.ContainsKey($number)) {
            return [string]$Map[$number]
        }
    } catch {
        return $null
    }
    return $null
}
#endregion
