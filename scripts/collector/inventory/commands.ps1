#region command helpers
# Whether a path is a full local path in its plain long form: a drive letter, then names with
# no "." or "..", no 8.3 short form (PROGRA~1), no trailing dot or blank and no stream or
# wildcard character. Any other form (also \\?\ and UNC) may name another file than it seems to.
function Test-PlainLocalPath {
    param(
        [string]$Path
    )
    if ($Path -notmatch '^[A-Za-z]:\\[^\\]') {
        return $false
    }
    foreach ($name in $Path.Substring(3).Split('\')) {
        if ($name.Length -eq 0 -or $name -match '[\x00-\x1f/:*?"<>|]|~\d|[. ]$') {
            return $false
        }
    }
    return $true
}

# The folders an elevated run starts programs from, as the system names them: System32, its
# 32-bit twin and the Windows folder above them hold programs directly (below them lie
# folders any user can write, such as Temp, Tasks and spool\drivers\color); the Program Files
# folders of the machine's registry hold them at any depth. Read once a run.
$script:TrustedFolders = $null
function Get-TrustedProgramFolders {
    if ($null -ne $script:TrustedFolders) {
        return $script:TrustedFolders
    }
    $direct = New-Object 'System.Collections.Generic.List[string]'
    $trees = New-Object 'System.Collections.Generic.List[string]'
    foreach ($name in @('System', 'SystemX86')) {
        $folder = ''
        try {
            $folder = ([string](Get-SystemFolderPath -Folder $name)).TrimEnd('\')
        } catch {
            $folder = ''
        }
        if (Test-PlainLocalPath $folder) {
            [void]$direct.Add($folder)
            $windows = $folder.Substring(0, $folder.LastIndexOf('\'))
            if (Test-PlainLocalPath $windows) {
                [void]$direct.Add($windows)
            }
        }
    }
    foreach ($name in @('ProgramFilesDir', 'ProgramFilesDir (x86)', 'ProgramFilesDir (Arm)', 'ProgramW6432Dir')) {
        $folder = ''
        try {
            $folder = ([string](Get-LocalMachineValue -Path 'SOFTWARE\Microsoft\Windows\CurrentVersion' -Name $name)).TrimEnd('\')
        } catch {
            $folder = ''
        }
        if (Test-PlainLocalPath $folder) {
            [void]$trees.Add($folder)
        }
    }
    $script:TrustedFolders = [pscustomobject]@{
        Direct = $direct
        Trees = $trees
    }
    return $script:TrustedFolders
}

# Elevated runs start no program from a folder that a standard user can create or write: only
# from the folders the system names as its own (Get-TrustedProgramFolders), never from roots
# the environment gives, since the signed-in user sets that.
function Test-ProbeAllowed {
    param(
        $Path
    )
    if (-not $script:IsAdmin) {
        return $true
    }
    $text = [string]$Path
    if (-not (Test-PlainLocalPath $text)) {
        return $false
    }
    $folders = Get-TrustedProgramFolders
    $parent = $text.Substring(0, $text.LastIndexOf('\'))
    foreach ($folder in $folders.Direct) {
        if ([string]::Equals($parent, $folder, [System.StringComparison]::OrdinalIgnoreCase)) {
            return $true
        }
    }
    foreach ($folder in $folders.Trees) {
        if ($text.StartsWith($folder + '\', [System.StringComparison]::OrdinalIgnoreCase)) {
            return $true
        }
    }
    return $false
}

function Find-FirstCommandPath {
    param(
        $Names,
        $ExtraDirs = @()
    )
    foreach ($name in @($Names)) {
        if ([string]::IsNullOrWhiteSpace([string]$name)) {
            continue
        }
        $source = Get-CommandSource $name
        if ($null -ne $source) {
            return $source
        }
    }
    foreach ($dir in @($ExtraDirs)) {
        $folder = [string]$dir
        if ([string]::IsNullOrWhiteSpace($folder) -or -not (Test-TimeLeft) -or -not (Test-Path -LiteralPath $folder -PathType Container)) {
            continue
        }
        foreach ($name in @($Names)) {
            $candidate = $folder.TrimEnd('\') + '\' + [string]$name
            if (Test-Path -LiteralPath $candidate -PathType Leaf) {
                return $candidate
            }
        }
    }
    return $null
}

# The path of a program found on the PATH, or null.
function Get-CommandSource {
    param(
        [string]$Name
    )
    try {
        if (-not (Test-TimeLeft)) {
            return $null
        }
        foreach ($command in @(Get-Command -Name $Name -ErrorAction SilentlyContinue)) {
            if ($null -eq $command) {
                continue
            }
            $source = [string]$command.Source
            if (-not [string]::IsNullOrWhiteSpace($source)) {
                return $source
            }
        }
    } catch {
        return $null
    }
    return $null
}

# A tool run directly: no limit of its own, but within the whole-run deadline. Its output (with
# the error text after it when merged) and exit code, or null when it was not run or did not end.
function Invoke-ToolCommand {
    param(
        [string]$FilePath,
        $Arguments = @(),
        [switch]$MergeError,
        $Encoding = $null
    )
    if (-not (Test-ProbeAllowed $FilePath)) {
        return $null
    }
    $argumentText = (@($Arguments) | Where-Object { $null -ne $_ }) -join ' '
    $folder = [string]$env:SystemRoot
    $cut = $FilePath.LastIndexOf('\')
    if ($cut -gt 0) {
        $folder = $FilePath.Substring(0, $cut)
    }
    $run = Invoke-Program -FilePath $FilePath -ArgumentText $argumentText -TimeoutMs 0 -WorkingFolder $folder -Encoding $Encoding
    if ($null -eq $run) {
        return $null
    }
    $text = [string]$run.Output
    if ($MergeError) {
        $text = $text + [string]$run.Error
    }
    return [pscustomobject]@{
        Output = $text
        ExitCode = $run.ExitCode
    }
}
#endregion
