#region developer tool helpers
function New-ToolRecord {
    param(
        $Name,
        $Version,
        $Path,
        $Source
    )
    # record: ToolInfo
    $tool = [ordered]@{
        name = [string]$Name
        version = $Version
        path = $Path
        source = $Source
    }
    return $tool
}

# Output of a tool's version command, or null when it was not started (Get-StandInVersion) or
# failed, timed out or was cut off by the deadline.
function Get-ToolOutput {
    param(
        $Path,
        $Arguments,
        [switch]$MergeError
    )
    $run = Invoke-ToolCommand -FilePath $Path -Arguments $Arguments -MergeError:$MergeError
    if ($null -eq $run) {
        return $null
    }
    return [string]$run.Output
}

function Get-JavaTools {
    $list = [System.Collections.Generic.List[object]]::new()
    $seen = @{}
    $roots = @(
        @{ Path = 'HKLM:\SOFTWARE\JavaSoft\JDK'; Name = 'Java (JDK)' },
        @{ Path = 'HKLM:\SOFTWARE\JavaSoft\JRE'; Name = 'Java (JRE)' },
        @{ Path = 'HKLM:\SOFTWARE\WOW6432Node\JavaSoft\JDK'; Name = 'Java (JDK)' },
        @{ Path = 'HKLM:\SOFTWARE\WOW6432Node\JavaSoft\JRE'; Name = 'Java (JRE)' }
    )
    foreach ($root in $roots) {
        if (-not (Test-TimeLeft)) {
            break
        }
        foreach ($key in @(Get-ChildItem -LiteralPath $root.Path -ErrorAction SilentlyContinue)) {
            if ($null -eq $key) {
                continue
            }
            if (-not (Test-TimeLeft)) {
                break
            }
            $keyName = [string]$key.PSChildName
            $values = Get-RegItem -Path ($root.Path + '\' + $keyName)
            if ($null -eq $values) {
                continue
            }
            $javaHome = Clean-Text $values.JavaHome
            if ($null -eq $javaHome -or $seen.ContainsKey($javaHome.ToLowerInvariant())) {
                continue
            }
            $version = Clean-Text $values.CurrentVersion
            if ($null -eq $version) {
                $version = $keyName
            }
            $seen[$javaHome.ToLowerInvariant()] = $true
            [void]$list.Add((New-ToolRecord $root.Name $version $javaHome 'registry'))
        }
    }
    $java = Get-CommandSource 'java.exe'
    $path = $null
    $version = $null
    if ($null -ne $java) {
        $path = Clean-Text $java
        $output = Get-ToolOutput $java @('-version') -MergeError
        if ($null -ne $output) {
            $quoted = [regex]::Match($output, '"([^"]+)"')
            if ($quoted.Success) {
                $version = $quoted.Groups[1].Value
            }
        } else {
            $version = Get-StandInVersion $java
        }
    } else {
        $path = Clean-Text $env:JAVA_HOME
    }
    if ($null -ne $path -and -not $seen.ContainsKey($path.ToLowerInvariant())) {
        [void]$list.Add((New-ToolRecord 'Java' $version $path 'path'))
    }
    return , $list
}

function Get-NodeTool {
    $node = Get-CommandSource 'node.exe'
    if ($null -eq $node) {
        return $null
    }
    $version = $null
    $output = Get-ToolOutput $node @('-v')
    if ($null -ne $output) {
        $text = $output.Trim()
        if ($text.Length -gt 0) {
            $version = $text.TrimStart('v')
        }
    } else {
        $version = Get-StandInVersion $node
    }
    return New-ToolRecord 'Node.js' $version (Clean-Text $node) 'path'
}

# Python as a launcher that an elevated run may not start shows it: by the launcher's own path
# and file version; null for a launcher that was started, or has no version information.
function Get-RefusedLauncherTool {
    param(
        $Launcher
    )
    if ($null -eq $Launcher) {
        return $null
    }
    $version = Get-StandInVersion $Launcher
    if ($null -eq $version) {
        return $null
    }
    return New-ToolRecord 'Python' $version (Clean-Text $Launcher) 'path'
}

# Python from the launcher's list, else from python.exe, else from a launcher that may not be
# started. A python.exe that gives no version is the Store's install alias (or no Python at
# all), so it is not reported.
function Get-PythonTool {
    $launcher = Get-CommandSource 'py.exe'
    if ($null -ne $launcher) {
        $output = Get-ToolOutput $launcher @('-0p')
        foreach ($line in ([string]$output -split '\r?\n')) {
            $found = [regex]::Match($line, '^\s*-V:(\S+)\s+(.+?)\s*$')
            if ($found.Success) {
                $path = $found.Groups[2].Value.Trim().TrimStart('*').Trim()
                return New-ToolRecord 'Python' $found.Groups[1].Value (Clean-Text $path) 'path'
            }
        }
    }
    $python = Get-CommandSource 'python.exe'
    if ($null -eq $python) {
        return Get-RefusedLauncherTool $launcher
    }
    $version = $null
    $output = Get-ToolOutput $python @('--version') -MergeError
    if ($null -ne $output) {
        $found = [regex]::Match($output, '(\d+\.\d+\.\d+)')
        if ($found.Success) {
            $version = $found.Groups[1].Value
        }
    } else {
        $version = Get-StandInVersion $python
    }
    if ($null -eq $version) {
        return Get-RefusedLauncherTool $launcher
    }
    return New-ToolRecord 'Python' $version (Clean-Text $python) 'path'
}

function Get-GitTool {
    $git = Get-CommandSource 'git.exe'
    if ($null -eq $git) {
        return $null
    }
    $version = $null
    $output = Get-ToolOutput $git @('--version')
    if ($null -ne $output) {
        $found = [regex]::Match($output, '(\d+\.\d+\.\d+\S*)')
        if ($found.Success) {
            $version = $found.Groups[1].Value
        }
    } else {
        $version = Get-StandInVersion $git
    }
    return New-ToolRecord 'Git' $version (Clean-Text $git) 'path'
}

# WSL counts as installed only when it answers: a version, a listing, or its service. The
# System32 wsl.exe alone is the installer that every Windows 11 carries.
function Set-WslFacts {
    param(
        $Wsl,
        $ServiceNames
    )
    $Wsl.installed = $false
    $Wsl.version = $null
    $Wsl.distros = @()
    $wslPath = Get-CommandSource 'wsl.exe'
    if ($null -eq $wslPath) {
        return
    }
    # wsl.exe writes UTF-16LE, whatever the console's encoding.
    $utf16 = [System.Text.Encoding]::Unicode
    $listFailure = $null
    try {
        $versionRun = Invoke-ToolCommand -FilePath $wslPath -Arguments @('--version') -MergeError -Encoding $utf16
        if ($null -ne $versionRun -and $versionRun.ExitCode -eq 0) {
            $found = [regex]::Match([string]$versionRun.Output, '(\d+\.\d+\.\d+\.\d+)')
            if ($found.Success) {
                $Wsl.version = $found.Groups[1].Value
            }
        }
        if ($null -eq $versionRun) {
            # Not started while elevated (outside the system's folders): the file's version.
            $Wsl.version = Get-StandInVersion $wslPath
        }
        $listRun = Invoke-ToolCommand -FilePath $wslPath -Arguments @('-l', '-q') -MergeError -Encoding $utf16
        if ($null -ne $listRun -and $listRun.ExitCode -eq 0 -and -not [string]::IsNullOrWhiteSpace([string]$listRun.Output)) {
            $names = New-Object 'System.Collections.Generic.List[string]'
            foreach ($line in ([string]$listRun.Output -split '\r?\n')) {
                $name = $line.Trim([char]0, ' ', "`t", "`r")
                if ($name.Length -gt 0) {
                    [void]$names.Add($name)
                }
            }
            $Wsl.distros = @($names)
        } elseif ($null -ne $listRun) {
            $listFailure = 'exit ' + [string]$listRun.ExitCode
        }
    } catch {
        $listFailure = $_.Exception.Message
    }
    $hasService = @($ServiceNames) -contains 'wslservice' -or @($ServiceNames) -contains 'lxssmanager'
    $Wsl.installed = ($null -ne $Wsl.version -or @($Wsl.distros).Count -gt 0 -or $hasService)
    if ($Wsl.installed -and $null -ne $listFailure) {
        Add-Warn ((Get-Text 'warnings.wslListFailed') -f $listFailure)
    }
}
#endregion
