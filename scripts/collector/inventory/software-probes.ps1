#region software probe helpers
# JetBrains products, looked for in this order within an uninstall name.
$script:JetBrainsProducts = @('IntelliJ IDEA', 'PyCharm', 'WebStorm', 'CLion', 'GoLand', 'Rider', 'PhpStorm', 'DataGrip', 'RubyMine', 'DataSpell', 'RustRover', 'ReSharper')

function Get-LowerNames {
    param(
        $Names
    )
    $list = New-Object 'System.Collections.Generic.List[string]'
    foreach ($name in @($Names)) {
        if (-not [string]::IsNullOrEmpty([string]$name)) {
            [void]$list.Add(([string]$name).ToLowerInvariant())
        }
    }
    return , $list
}

function Get-ProcessNameSnapshot {
    try {
        if (-not (Test-TimeLeft)) {
            return , (New-Object 'System.Collections.Generic.List[string]')
        }
        $processes = @(Get-Process -ErrorAction SilentlyContinue)
        $names = New-Object 'System.Collections.Generic.List[string]'
        foreach ($process in $processes) {
            if ($null -ne $process) {
                [void]$names.Add([string]$process.ProcessName)
            }
        }
        return Get-LowerNames $names
    } catch {
        return , (New-Object 'System.Collections.Generic.List[string]')
    }
}

# Names of the service keys (services and drivers) in the order the registry lists them.
function Get-ServiceKeyNames {
    try {
        if (-not (Test-TimeLeft)) {
            return , @()
        }
        $names = Get-LocalMachineSubKeyNames -Path 'SYSTEM\CurrentControlSet\Services'
        if ($null -eq $names) {
            return , @()
        }
        return , @($names)
    } catch {
        return , @()
    }
}

# Installed .NET SDK versions from "dotnet --list-sdks"; for a dotnet that may not be started,
# from its own "sdk" folder: one SDK per folder named by its version that holds the SDK's
# dotnet.dll, as the command lists them.
function Get-DotnetSdkVersions {
    param(
        $DotnetPath
    )
    $list = New-Object 'System.Collections.Generic.List[string]'
    if ($null -eq $DotnetPath) {
        return , $list
    }
    $refusedFolder = Get-RefusedDotnetFolder $DotnetPath
    if ($null -ne $refusedFolder) {
        $sdk = $refusedFolder + '\sdk'
        if ((Test-TimeLeft) -and (Test-Path -LiteralPath $sdk -PathType Container)) {
            foreach ($folder in @(Get-ChildItem -LiteralPath $sdk -ErrorAction SilentlyContinue)) {
                if ($null -eq $folder -or -not $folder.PSIsContainer -or [string]$folder.Name -notmatch '^\d+\.\d+\.\d+\S*$') {
                    continue
                }
                if ((Test-TimeLeft) -and (Test-Path -LiteralPath ($sdk + '\' + [string]$folder.Name + '\dotnet.dll') -PathType Leaf)) {
                    [void]$list.Add([string]$folder.Name)
                }
            }
        }
        return , $list
    }
    $run = Invoke-ToolCommand -FilePath $DotnetPath -Arguments @('--list-sdks')
    if ($null -eq $run) {
        return , $list
    }
    foreach ($line in ([string]$run.Output -split '\r?\n')) {
        $found = [regex]::Match($line, '^\s*(\d+\.\d+\.\d+\S*)\s+\[')
        if ($found.Success) {
            [void]$list.Add($found.Groups[1].Value)
        }
    }
    return , $list
}

# Version and path of the newest Visual Studio: the installer's locator, else the uninstall list.
function Get-VisualStudioFacts {
    param(
        $Entries
    )
    $facts = [pscustomobject]@{
        version = $null
        path = $null
    }
    $locator = 'C:\Program Files (x86)\Microsoft Visual Studio\Installer\vswhere.exe'
    if ((Test-TimeLeft) -and (Test-Path -LiteralPath $locator -PathType Leaf)) {
        if (Test-ProgramAllowed $locator) {
            $output = Invoke-CommandText -FilePath $locator -Arguments @('-latest', '-format', 'json', '-utf8') -TimeoutMs 1500
            if (-not [string]::IsNullOrWhiteSpace([string]$output)) {
                try {
                    $parsed = @(([string]$output).TrimStart([char]0xFEFF) | ConvertFrom-Json -ErrorAction Stop)
                    if ($parsed.Count -gt 0 -and $null -ne $parsed[0]) {
                        $facts.version = Clean-Text $parsed[0].installationVersion
                        $facts.path = Clean-Text $parsed[0].installationPath
                    }
                } catch {
                    $facts.version = $null
                }
            }
        } else {
            $instance = Get-VisualStudioStateFacts
            if ($null -ne $instance) {
                $facts.version = $instance.version
                $facts.path = $instance.path
            }
        }
    }
    if ($null -eq $facts.version) {
        foreach ($entry in @($Entries)) {
            if ($null -ne $entry -and [string]$entry.name -match '(?i)^Visual Studio (Community|Professional|Enterprise) (\d{4})') {
                $facts.version = [string]$entry.version
                $facts.path = $entry.location
                break
            }
        }
    }
    return $facts
}

# vswhere's default products: the three editions of the IDE.
$script:VisualStudioProducts = @('Microsoft.VisualStudio.Product.Community', 'Microsoft.VisualStudio.Product.Professional', 'Microsoft.VisualStudio.Product.Enterprise')

# What "vswhere -latest" tells, for a locator this run may not start, read from the files it
# reads itself: each instance's state.json in the installer's instance folder under
# ProgramData, on the drive Windows runs from (the ProgramData variable is the user's to set).
# Version and path of the newest edition, or null when none could be read; a file too large
# for an instance record is skipped. As the locator does by default, a prerelease counts only
# when no release is installed.
function Get-VisualStudioStateFacts {
    $drive = Get-SystemDriveName
    if ([string]::IsNullOrEmpty($drive)) {
        return $null
    }
    $instances = $drive + '\ProgramData\Microsoft\VisualStudio\Packages\_Instances'
    if (-not (Test-TimeLeft) -or -not (Test-Path -LiteralPath $instances -PathType Container)) {
        return $null
    }
    $best = @{ release = $null; prerelease = $null }
    foreach ($folder in @(Get-ChildItem -LiteralPath $instances -ErrorAction SilentlyContinue)) {
        if ($null -eq $folder -or -not $folder.PSIsContainer) {
            continue
        }
        if (-not (Test-TimeLeft)) {
            break
        }
        try {
            $file = Get-Item -LiteralPath ([string]$folder.FullName + '\state.json') -ErrorAction Stop
            if ($file.PSIsContainer -or [long]$file.Length -gt 4194304) {
                continue
            }
            $text = [string](Get-Content -LiteralPath ([string]$file.FullName) -Raw -Encoding UTF8 -ErrorAction Stop)
            $state = ConvertFrom-Json -InputObject $text.TrimStart([char]0xFEFF) -ErrorAction Stop
        } catch {
            # No readable record in this folder (an instance being removed, a damaged file).
            continue
        }
        $product = $null
        if ($null -ne $state.product) {
            $product = Clean-Text $state.product.id
        }
        if ($null -ne $product -and $script:VisualStudioProducts -notcontains $product) {
            continue
        }
        $version = Clean-Text $state.installationVersion
        if ($null -eq $version) {
            continue
        }
        $kind = 'release'
        if (Test-VisualStudioPrerelease $state) {
            $kind = 'prerelease'
        }
        if ($null -eq $best[$kind] -or (Compare-VersionText $version $best[$kind].version) -eq 1) {
            $best[$kind] = [pscustomobject]@{
                version = $version
                path = Clean-Text $state.installationPath
            }
        }
    }
    if ($null -ne $best.release) {
        return $best.release
    }
    return $best.prerelease
}

# Whether an instance record is of a prerelease: a Preview channel, or marked as one.
function Test-VisualStudioPrerelease {
    param(
        $State
    )
    if ($State.isPrerelease -eq $true) {
        return $true
    }
    return ([string]$State.channelId).Trim().EndsWith('.Preview', [System.StringComparison]::OrdinalIgnoreCase)
}

# Visual Studio's product name by the major number of its version.
function Get-VisualStudioName {
    param(
        $Version
    )
    $major = To-IntOrNull ([regex]::Match([string]$Version, '^\d+').Value)
    switch ($major) {
        18 { return 'Visual Studio 2026' }
        17 { return 'Visual Studio 2022' }
        16 { return 'Visual Studio 2019' }
        15 { return 'Visual Studio 2017' }
        14 { return 'Visual Studio 2015' }
    }
    return 'Visual Studio'
}

# The JetBrains product an uninstall name stands for. Most IDE installers register the bare
# product name ("PyCharm Community Edition 2024.3"), some put the maker in front.
function Get-JetBrainsProduct {
    param(
        $Name
    )
    $text = [string]$Name
    $bare = $text -replace '^(?i)JetBrains\s+', ''
    foreach ($product in $script:JetBrainsProducts) {
        if ($bare -match ('^' + [regex]::Escape($product) + '(\s|$)')) {
            return $product
        }
    }
    if ($text -match '(?i)JetBrains') {
        foreach ($product in $script:JetBrainsProducts) {
            if ($text.IndexOf($product, [System.StringComparison]::OrdinalIgnoreCase) -ge 0) {
                return $product
            }
        }
    }
    return $null
}

# MSBuild's own version: file version, else product version without its build suffix.
function Get-MsBuildVersion {
    param(
        $Path
    )
    try {
        if (-not (Test-TimeLeft)) {
            return $null
        }
        $info = (Get-Item -LiteralPath ([string]$Path) -ErrorAction Stop).VersionInfo
        $version = Clean-Text $info.FileVersion
        if ($null -eq $version) {
            $version = Clean-Text ([string]$info.ProductVersion -replace '\+.*$', '')
        }
        return $version
    } catch {
        return $null
    }
}
#endregion
