# Helpers for tests of the collector against the fake Windows. Dot-source from a Pester file:
#   BeforeAll { . "$PSScriptRoot/FakeScan.ps1" }
#
#   New-FakeMachine -Data @{...} [-Base tests/machines/x.json]   machine file in a temp folder
#   Invoke-FakeScan -Machine path                                 report through the real runner
#   Invoke-FakeScript -Machine path [-Script path]                the script's own run and file
#   Use-FakeMachine -Machine path                                 the fake in this session

$script:RepoRoot = (Resolve-Path -LiteralPath (Join-Path $PSScriptRoot '../..')).ProviderPath

function Get-FakeTempFolder {
    if (Test-Path -LiteralPath 'TestDrive:\') {
        return (Get-PSDrive TestDrive).Root
    }
    return [System.IO.Path]::GetTempPath()
}

# Writes a machine file: Data's keys over the Base file's (tables such as cim and registry are
# merged entry by entry; an entry set to $null is removed). Returns its path.
function New-FakeMachine {
    param(
        [System.Collections.IDictionary]$Data = @{},
        [string]$Base,
        [string]$Name = ('machine-' + [guid]::NewGuid().ToString('N').Substring(0, 8) + '.json')
    )
    $machine = [ordered]@{}
    if ($Base) {
        $machine = Get-Content -LiteralPath $Base -Raw | ConvertFrom-Json -AsHashtable -DateKind String
    }
    foreach ($key in $Data.Keys) {
        $value = $Data[$key]
        if ($value -is [System.Collections.IDictionary] -and $machine[$key] -is [System.Collections.IDictionary]) {
            foreach ($entry in $value.Keys) {
                if ($null -eq $value[$entry]) {
                    [void]$machine[$key].Remove($entry)
                } else {
                    $machine[$key][$entry] = $value[$entry]
                }
            }
        } elseif ($null -eq $value) {
            [void]$machine.Remove($key)
        } else {
            $machine[$key] = $value
        }
    }
    $path = Join-Path (Get-FakeTempFolder) $Name
    $json = ConvertTo-Json -InputObject $machine -Depth 30
    [System.IO.File]::WriteAllText($path, $json, (New-Object System.Text.UTF8Encoding($false)))
    return $path
}

function Invoke-Captured {
    param([string]$FilePath, [string[]]$ArgumentList, [hashtable]$Environment = @{})
    $startInfo = New-Object System.Diagnostics.ProcessStartInfo
    $startInfo.FileName = $FilePath
    foreach ($argument in $ArgumentList) {
        $startInfo.ArgumentList.Add($argument)
    }
    $startInfo.UseShellExecute = $false
    $startInfo.RedirectStandardOutput = $true
    $startInfo.RedirectStandardError = $true
    $startInfo.StandardOutputEncoding = New-Object System.Text.UTF8Encoding($false)
    $startInfo.StandardErrorEncoding = New-Object System.Text.UTF8Encoding($false)
    foreach ($name in $Environment.Keys) {
        if ($null -eq $Environment[$name]) {
            [void]$startInfo.Environment.Remove($name)
        } else {
            $startInfo.Environment[$name] = $Environment[$name]
        }
    }
    $process = [System.Diagnostics.Process]::Start($startInfo)
    $out = $process.StandardOutput.ReadToEndAsync()
    $err = $process.StandardError.ReadToEndAsync()
    $process.WaitForExit()
    return [pscustomobject]@{ ExitCode = $process.ExitCode; Stdout = $out.Result; Stderr = $err.Result }
}

# One run of dev/scan: the report as scan_all answers it, parsed; a failed run throws with the
# runner's message. -Raw gives ExitCode, Stdout and Stderr instead. -Environment sets (or, with
# $null, removes) variables for the run.
function Invoke-FakeScan {
    param(
        [Parameter(Mandatory = $true)]
        [string]$Machine,
        [switch]$Raw,
        [hashtable]$Environment = @{}
    )
    $run = Invoke-Captured (Join-Path $script:RepoRoot 'dev/scan') @($Machine) $Environment
    if ($Raw) {
        return $run
    }
    if ($run.ExitCode -ne 0) {
        throw "dev/scan $Machine failed ($($run.ExitCode)): $($run.Stderr)"
    }
    return ConvertFrom-Json -InputObject $run.Stdout -Depth 64 -DateKind String
}

function ConvertTo-PsLiteral {
    param([string]$Text)
    return "'" + $Text.Replace("'", "''") + "'"
}

# The script run as the runner runs it (its bootstrap, through the fake launcher) but without
# the runner: ExitCode, Stdout, Stderr, the result file's Bytes (null when none) and its
# parsed Report. -Script runs another copy of the script; -OutFile names the result path;
# -Elevated hands on the runner's answer that the run is elevated also where the machine's
# token is no administrator's (the launcher gives it where it is, as the runner would).
# The start of PowerShell reads as unknown, so the run's deadline counts from the script's
# first line and a loaded test machine does not cut a machine's run short; runs through the
# runner (Invoke-FakeScan) count from PowerShell's start.
function Invoke-FakeScript {
    param(
        [Parameter(Mandatory = $true)]
        [string]$Machine,
        [string]$Script = (& "$PSScriptRoot/Get-CollectorScript.ps1"),
        [string]$OutFile = (Join-Path (Get-FakeTempFolder) ('result-' + [guid]::NewGuid().ToString('N') + '.json')),
        [switch]$Elevated
    )
    $told = ''
    if ($Elevated) {
        $told = ' -Elevated'
    }
    $bootstrap = "`$ErrorActionPreference='Continue'; try { [Console]::OutputEncoding=[System.Text.Encoding]::UTF8 } catch { }; `$code=0; try { & " +
        (ConvertTo-PsLiteral $Script) + ' -OutFile ' + (ConvertTo-PsLiteral $OutFile) + $told +
        "; if (-not `$?) { `$code=1 } } catch { try { [Console]::Error.WriteLine(`$_.Exception.Message) } catch { }; `$code=1 }; exit `$code"
    $encoded = [Convert]::ToBase64String([System.Text.Encoding]::Unicode.GetBytes($bootstrap))
    $launcher = Join-Path $script:RepoRoot 'dev/fake-windows/powershell'
    $run = Invoke-Captured $launcher @('-NoProfile', '-NonInteractive', '-ExecutionPolicy', 'Bypass', '-EncodedCommand', $encoded) @{ VELMAR_FAKE_MACHINE = $Machine; VELMAR_FAKE_PROCESS = 'unknown' }
    $bytes = $null
    $report = $null
    if (Test-Path -LiteralPath $OutFile) {
        $bytes = [System.IO.File]::ReadAllBytes($OutFile)
        $report = ConvertFrom-Json -InputObject ([System.Text.Encoding]::UTF8.GetString($bytes)) -Depth 64 -DateKind String
        Remove-Item -LiteralPath $OutFile
    }
    $run | Add-Member -NotePropertyName Bytes -NotePropertyValue $bytes
    $run | Add-Member -NotePropertyName Report -NotePropertyValue $report
    return $run
}

# Loads the fake into this session for function-level tests (import it before
# Import-ScanFunctions.ps1, so that the fake's seams stand in for the script's).
function Use-FakeMachine {
    param(
        [Parameter(Mandatory = $true)]
        [string]$Machine
    )
    $env:VELMAR_FAKE_MACHINE = (Resolve-Path -LiteralPath $Machine).ProviderPath
    $folder = Join-Path $script:RepoRoot 'dev/fake-windows'
    if (-not ($env:PSModulePath -split [System.IO.Path]::PathSeparator -contains $folder)) {
        $env:PSModulePath = $env:PSModulePath + [System.IO.Path]::PathSeparator + $folder
    }
    Import-Module (Join-Path $script:RepoRoot 'dev/fake-windows/VelmarFakeWindows/VelmarFakeWindows.psd1') -Force -Global
}
