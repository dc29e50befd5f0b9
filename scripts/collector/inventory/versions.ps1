#region version helpers
# The version in a file's version information (product version first), or null.
function Get-FileVersionText {
    param(
        $Path
    )
    try {
        if (-not (Test-TimeLeft)) {
            return $null
        }
        $item = Get-Item -LiteralPath ([string]$Path) -ErrorAction Stop
        $info = $item.VersionInfo
        if ($null -eq $info) {
            return $null
        }
        foreach ($text in @([string]$info.ProductVersion, [string]$info.FileVersion)) {
            $found = [regex]::Match($text, '\d+(\.\d+)+')
            if ($found.Success) {
                return $found.Value
            }
        }
    } catch {
        return $null
    }
    return $null
}

# A version command's group 1. When the command gave nothing because this run may not start the
# program, the file's version information stands in (-NoStandIn: nothing does, for an answer
# that only the running program knows).
function Get-ProbedVersion {
    param(
        $Path,
        $Arguments,
        $Pattern,
        [int]$TimeoutMs = 1200,
        [switch]$NoStandIn
    )
    $output = Invoke-CommandText -FilePath $Path -Arguments $Arguments -TimeoutMs $TimeoutMs
    if ($null -eq $output) {
        if ($NoStandIn) {
            return $null
        }
        return Get-StandInVersion $Path
    }
    $found = [regex]::Match([string]$output, [string]$Pattern, [System.Text.RegularExpressions.RegexOptions]::IgnoreCase)
    if ($found.Success) {
        return $found.Groups[1].Value
    }
    return $null
}

# Two to four dot-separated numbers as a version, or null.
function ConvertTo-VersionOrNull {
    param(
        $Text
    )
    $value = [string]$Text
    if ($value -notmatch '^\d+(\.\d+){1,3}$') {
        return $null
    }
    try {
        return [version]$value
    } catch {
        return $null
    }
}

# The version at the head of a text (8.0.100 of 8.0.100-preview.1) and whether a pre-release
# suffix ("-...") follows it; null when the text starts with no version.
function Get-VersionHead {
    param(
        $Text
    )
    $value = ([string]$Text).Trim()
    $head = $value -replace '[^0-9.].*$', ''
    $version = ConvertTo-VersionOrNull $head
    if ($null -eq $version) {
        return $null
    }
    return [pscustomobject]@{
        Version = $version
        PreRelease = $value.Substring($head.Length).StartsWith('-', [System.StringComparison]::Ordinal)
    }
}

# The order of two version texts by their heads: 1, 0 or -1, or null when either has none. Of
# equal versions a release stands above a pre-release, as in semantic versioning.
function Compare-VersionText {
    param(
        $Left,
        $Right
    )
    $leftHead = Get-VersionHead $Left
    $rightHead = Get-VersionHead $Right
    if ($null -eq $leftHead -or $null -eq $rightHead) {
        return $null
    }
    # [version] counts a missing component as -1, below any present one.
    $order = [Math]::Sign($leftHead.Version.CompareTo($rightHead.Version))
    if ($order -ne 0 -or $leftHead.PreRelease -eq $rightHead.PreRelease) {
        return $order
    }
    if ($leftHead.PreRelease) {
        return -1
    }
    return 1
}

function Get-HighestVersionString {
    param(
        $Versions
    )
    $best = $null
    foreach ($candidate in @($Versions)) {
        $text = [string]$candidate
        if ([string]::IsNullOrWhiteSpace($text) -or $null -eq (Get-VersionHead $text)) {
            continue
        }
        # Of equal versions the first stays.
        if ($null -eq $best -or (Compare-VersionText $text $best) -eq 1) {
            $best = $text
        }
    }
    return $best
}

# Whether a new version text beats a kept one: as versions where their heads differ (or one is
# the release of the other's pre-release), else as text.
function Test-VersionHigher {
    param(
        $New,
        $Old
    )
    $order = Compare-VersionText $New $Old
    if ($null -ne $order -and $order -ne 0) {
        return ($order -gt 0)
    }
    $newVersion = ConvertTo-VersionOrNull $New
    $oldVersion = ConvertTo-VersionOrNull $Old
    if ($null -ne $newVersion -and $null -ne $oldVersion) {
        return $false
    }
    return ([string]::Compare([string]$New, [string]$Old, [System.StringComparison]::OrdinalIgnoreCase) -gt 0)
}
#endregion
