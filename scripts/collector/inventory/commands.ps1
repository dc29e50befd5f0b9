#region command helpers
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
    return Find-InFolders $Names $ExtraDirs
}

# The first of the files Names in the folders, folder by folder; null when none is there.
function Find-InFolders {
    param(
        $Names,
        $Folders
    )
    foreach ($dir in @($Folders)) {
        $folder = [string]$dir
        if ([string]::IsNullOrWhiteSpace($folder) -or -not (Test-TimeLeft)) {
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

# The path of a program found on the PATH, or null. Elevated, PowerShell's own PATH holds only
# the system's folders, so the user's tools (reported, never started) are looked for on the
# PATH as Windows records it for the user.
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
        if ($script:Elevated) {
            return Find-InFolders @($Name) (Get-RecordedPathFolders)
        }
    } catch {
        return $null
    }
    return $null
}

# Where Windows keeps the user's environment: the machine's variables, then the user's own.
$script:MachineEnvironmentKey = 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
$script:UserEnvironmentKey = 'HKCU:\Environment'

# The folders of the PATH that Windows gives the signed-in user's programs: the machine's Path
# and then the user's, as Windows joins them. A name of a variable left unexpanded (one that
# this process lacks, such as nvm-windows' %NVM_SYMLINK%) takes the user's or the machine's
# value. Entries that are no plain local path (a network share, a relative folder) are left
# out. Read once a run.
$script:RecordedPath = $null
function Get-RecordedPathFolders {
    if ($null -ne $script:RecordedPath) {
        return , $script:RecordedPath
    }
    $folders = New-Object 'System.Collections.Generic.List[string]'
    foreach ($key in @($script:MachineEnvironmentKey, $script:UserEnvironmentKey)) {
        foreach ($entry in ([string](Get-RegValue -Path $key -Name 'Path')).Split(';')) {
            $bare = $entry.Trim().Trim([char]34)
            $folder = ([string](Expand-RecordedVariables $bare)).TrimEnd('\')
            if ((Test-PlainLocalPath $folder) -and -not $folders.Contains($folder)) {
                [void]$folders.Add($folder)
            }
        }
    }
    $script:RecordedPath = $folders
    return , $folders
}

# A text with each %NAME% this process could not expand replaced by the user's value of that
# variable, else the machine's; names neither has stay as they are.
function Expand-RecordedVariables {
    param(
        [string]$Text
    )
    $expanded = $Text
    foreach ($found in [regex]::Matches($Text, '%([^%]+)%')) {
        foreach ($key in @($script:UserEnvironmentKey, $script:MachineEnvironmentKey)) {
            $value = [string](Get-RegValue -Path $key -Name $found.Groups[1].Value)
            if ($value.Length -gt 0 -and $value.IndexOf('%') -lt 0) {
                $expanded = $expanded.Replace($found.Value, $value)
                break
            }
        }
    }
    return $expanded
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
    $argumentText = (@($Arguments) | Where-Object { $null -ne $_ }) -join ' '
    $run = Invoke-Program -FilePath $FilePath -ArgumentText $argumentText -TimeoutMs 0 -Encoding $Encoding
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
