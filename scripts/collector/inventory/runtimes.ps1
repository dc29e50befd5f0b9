#region runtime helpers
# .NET Framework 4.x names by the lowest Release number of each version.
$script:NetFrameworkReleases = @(
    @{ At = 533320; Version = '4.8.1' },
    @{ At = 528040; Version = '4.8' },
    @{ At = 461808; Version = '4.7.2' },
    @{ At = 461308; Version = '4.7.1' },
    @{ At = 460798; Version = '4.7' },
    @{ At = 394802; Version = '4.6.2' },
    @{ At = 394254; Version = '4.6.1' },
    @{ At = 393295; Version = '4.6' },
    @{ At = 379893; Version = '4.5.2' },
    @{ At = 378675; Version = '4.5.1' },
    @{ At = 378389; Version = '4.5' }
)

# Direct3D feature-level codes, highest first (0xA100 is 10_1, 0xA000 is 10_0).
$script:FeatureLevels = @(
    @{ At = 0xC200; Level = '12_2'; Major = 12 },
    @{ At = 0xC100; Level = '12_1'; Major = 12 },
    @{ At = 0xC000; Level = '12_0'; Major = 12 },
    @{ At = 0xB100; Level = '11_1'; Major = 11 },
    @{ At = 0xB000; Level = '11_0'; Major = 11 },
    @{ At = 0xA100; Level = '10_1'; Major = 10 },
    @{ At = 0xA000; Level = '10_0'; Major = 10 }
)

function Get-NetFrameworkName {
    param(
        [int]$Release
    )
    foreach ($row in $script:NetFrameworkReleases) {
        if ($Release -ge $row.At) {
            return [string]$row.Version
        }
    }
    return '4.x'
}

function Get-NetFrameworkList {
    $list = [System.Collections.Generic.List[object]]::new()
    $release = To-IntOrNull (Get-RegValue -Path 'HKLM:\SOFTWARE\Microsoft\NET Framework Setup\NDP\v4\Full' -Name 'Release')
    if ($null -ne $release) {
        # record: DotnetFrameworkInfo
        $entry = [ordered]@{
            version = Get-NetFrameworkName $release
            release = $release
            installed = $true
        }
        [void]$list.Add($entry)
    }
    $v35 = Get-RegItem -Path 'HKLM:\SOFTWARE\Microsoft\NET Framework Setup\NDP\v3.5'
    if ($null -ne $v35 -and (To-IntOrNull $v35.Install) -eq 1) {
        # record: DotnetFrameworkInfo
        $entry = [ordered]@{
            version = '3.5'
            release = $null
            installed = $true
        }
        [void]$list.Add($entry)
    }
    return , $list
}

function New-DotnetRuntime {
    param(
        $Name,
        $Version
    )
    # record: DotnetRuntimeInfo
    $entry = [ordered]@{
        name = [string]$Name
        version = [string]$Version
    }
    return $entry
}

# Runtimes named by "dotnet --list-runtimes" lines; at most 80.
function Get-DotnetRuntimeLines {
    param(
        $Text
    )
    $list = [System.Collections.Generic.List[object]]::new()
    foreach ($line in ([string]$Text -split '\r?\n')) {
        $found = [regex]::Match($line, '^\s*(\S+)\s+(\d+\.\d+\.\d+\S*)\s+\[(.+)\]')
        if ($found.Success -and $list.Count -lt 80) {
            [void]$list.Add((New-DotnetRuntime $found.Groups[1].Value $found.Groups[2].Value))
        }
    }
    return , $list
}

# The folder a dotnet.exe lies in, which holds its runtimes ("shared") and SDKs ("sdk"); null
# without a dotnet.
function Get-DotnetFolder {
    param(
        $DotnetPath
    )
    $text = [string]$DotnetPath
    $cut = $text.LastIndexOf('\')
    if ($cut -le 0) {
        return $null
    }
    return $text.Substring(0, $cut)
}

# The folder of a dotnet that this run may not start (elevated: any dotnet, wherever it lies),
# whose own folders then name what its list commands would; null for one that may start.
function Get-RefusedDotnetFolder {
    param(
        $DotnetPath
    )
    if ($null -eq $DotnetPath -or (Test-ProgramAllowed $DotnetPath)) {
        return $null
    }
    return Get-DotnetFolder $DotnetPath
}

function Get-DotnetRuntimes {
    param(
        $DotnetPath
    )
    $list = [System.Collections.Generic.List[object]]::new()
    $refusedFolder = Get-RefusedDotnetFolder $DotnetPath
    if ($null -ne $refusedFolder) {
        $list = Get-SharedRuntimes ($refusedFolder + '\shared')
    } elseif ($null -ne $DotnetPath) {
        $run = Invoke-ToolCommand -FilePath $DotnetPath -Arguments @('--list-runtimes')
        if ($null -ne $run) {
            $list = Get-DotnetRuntimeLines $run.Output
        }
    }
    if ($list.Count -gt 0) {
        return , $list
    }
    Add-Warn (Get-Text 'warnings.dotnetFallback')
    return , (Get-SharedRuntimes 'C:\Program Files\dotnet\shared')
}

# The runtimes under a dotnet folder's "shared": one per version folder of each framework.
function Get-SharedRuntimes {
    param(
        [string]$Shared
    )
    $list = [System.Collections.Generic.List[object]]::new()
    if ((Test-TimeLeft) -and (Test-Path -LiteralPath $Shared -PathType Container)) {
        foreach ($framework in @(Get-ChildItem -LiteralPath $Shared -ErrorAction SilentlyContinue)) {
            if ($null -eq $framework -or -not $framework.PSIsContainer) {
                continue
            }
            if (-not (Test-TimeLeft)) {
                break
            }
            foreach ($version in @(Get-ChildItem -LiteralPath $framework.FullName -ErrorAction SilentlyContinue)) {
                if ($null -ne $version -and $version.PSIsContainer -and $list.Count -lt 80) {
                    [void]$list.Add((New-DotnetRuntime $framework.Name $version.Name))
                }
            }
        }
    }
    return , $list
}

# Year, architecture and version of one redistributable entry, or null when it is none.
function Get-VcppFacts {
    param(
        $Entry
    )
    $name = [string]$Entry.name
    if ($name -notmatch '(?i)Microsoft\s+Visual\s+C\+\+' -or $name -match '(?i)(debug|additional|minimum)' -or $name -notmatch '(?i)redistributable') {
        return $null
    }
    $year = $null
    if ($name -match '(?i)\bv14\b') {
        $year = '2015-2022'
    } else {
        $yearMatch = [regex]::Match($name, '(20\d\d)')
        if ($yearMatch.Success) {
            $year = $yearMatch.Groups[1].Value
        }
    }
    if ($null -eq $year) {
        return $null
    }
    $arch = $null
    if ($name -match '(?i)\bx64\b') {
        $arch = 'x64'
    } elseif ($name -match '(?i)\bx86\b') {
        $arch = 'x86'
    }
    if ($null -eq $arch) {
        return $null
    }
    $version = [string]$Entry.version
    if ([string]::IsNullOrWhiteSpace($version)) {
        $versionMatch = [regex]::Match($name, '(\d+\.\d+\.\d+(?:\.\d+)?)')
        $version = $versionMatch.Groups[1].Value
    }
    if ([string]::IsNullOrWhiteSpace($version)) {
        return $null
    }
    return [pscustomobject]@{
        year = $year
        arch = $arch
        version = $version
    }
}

function Get-VcppRuntimes {
    param(
        $Entries
    )
    $byKey = @{}
    foreach ($entry in @($Entries)) {
        if ($null -eq $entry) {
            continue
        }
        $facts = Get-VcppFacts $entry
        if ($null -eq $facts) {
            continue
        }
        $key = $facts.year + '|' + $facts.arch
        if (-not $byKey.ContainsKey($key) -or (Test-VersionHigher $facts.version $byKey[$key].version)) {
            $byKey[$key] = $facts
        }
    }
    $list = [System.Collections.Generic.List[object]]::new()
    foreach ($key in @($byKey.Keys | Sort-Object)) {
        $facts = $byKey[$key]
        # record: VcppRuntimeInfo
        $item = [ordered]@{
            year = [string]$facts.year
            arch = [string]$facts.arch
            version = [string]$facts.version
        }
        [void]$list.Add($item)
    }
    if ($list.Count -eq 0) {
        Add-Warn (Get-Text 'warnings.vcppEmpty')
    }
    return , $list
}

# DirectX facts from the registry's feature-level codes. The system's d3d12.dll ships with
# every Windows 10 and 11, so it tells nothing about the adapter on its own: without a code
# Direct3D 12 stays unknown, and it counts only with a level of at least 11_0.
function Set-DirectXFacts {
    param(
        $DirectX,
        $Values,
        [bool]$DllPresent
    )
    $code = $null
    if ($null -ne $Values) {
        $code = To-LongOrNull $Values.D3D12MaxFeatureLevel
        if ($null -eq $code) {
            $code = To-LongOrNull $Values.MaxFeatureLevel
        }
    }
    if ($null -ne $code) {
        foreach ($row in $script:FeatureLevels) {
            if ($code -ge $row.At) {
                $DirectX.featureLevel = [string]$row.Level
                $DirectX.major = [int]$row.Major
                break
            }
        }
        $DirectX.d3d12 = ($DllPresent -and $code -ge 0xB000)
    }
    if ($null -ne $DirectX.major) {
        $DirectX.version = [string]$DirectX.major
    } elseif ($null -ne $Values) {
        $DirectX.version = Clean-Text $Values.Version
    }
    $DirectX.wddm = $null
}

function Get-D3d12DllPresent {
    $windows = [string]$env:windir
    if ([string]::IsNullOrWhiteSpace($windows) -or -not (Test-TimeLeft)) {
        return $false
    }
    return [bool](Test-Path -LiteralPath ($windows.TrimEnd('\') + '\system32\d3d12.dll') -PathType Leaf)
}

# The WebView2 runtime's version: the first real "pv" of the three client keys, else the highest
# version folder. "0.0.0.0" is what a removed or failed runtime leaves behind.
function Get-Webview2Version {
    $client = '{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
    $keys = @(
        ('HKLM:\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\' + $client),
        ('HKLM:\SOFTWARE\Microsoft\EdgeUpdate\Clients\' + $client),
        ('HKCU:\SOFTWARE\Microsoft\EdgeUpdate\Clients\' + $client)
    )
    foreach ($key in $keys) {
        $pv = ([string](Get-RegValue -Path $key -Name 'pv')).Trim()
        if ($pv.Length -gt 0 -and $pv -ne '0.0.0.0') {
            return $pv
        }
    }
    $folder = 'C:\Program Files (x86)\Microsoft\EdgeWebView\Application'
    if (-not (Test-TimeLeft) -or -not (Test-Path -LiteralPath $folder -PathType Container)) {
        return $null
    }
    $names = New-Object 'System.Collections.Generic.List[string]'
    foreach ($child in @(Get-ChildItem -LiteralPath $folder -ErrorAction SilentlyContinue)) {
        if ($null -ne $child -and $child.PSIsContainer -and [string]$child.Name -match '^\d+\.') {
            [void]$names.Add([string]$child.Name)
        }
    }
    return Get-HighestVersionString $names
}
#endregion
