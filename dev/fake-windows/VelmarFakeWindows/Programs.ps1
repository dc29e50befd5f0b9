# Programs answered from the machine's "programs" table: through the process-start seam (a real
# short-lived process that waits, prints the recorded bytes and exits with the recorded code, so
# the caller's pipes, time limit and kill are exercised), and by name (`& netsh.exe ...`).

# The recorded answer for a program and its argument text: the command line as written, with the
# program's full path or its file name alone.
function Find-ProgramAnswer {
    param([string]$FileName, [string]$ArgumentText)
    $machine = Get-FakeMachine
    $leaf = Get-WindowsLeaf $FileName
    foreach ($program in @($FileName, ('"' + $FileName + '"'), $leaf)) {
        $key = Get-CommandLineKey (($program + ' ' + $ArgumentText).Trim())
        if ($machine.Programs.ContainsKey($key)) {
            return $machine.Programs[$key]
        }
    }
    return $null
}

# Forks cost more than the shell itself: no wait without a delay, and the output through printf.
$script:AnswerScript = '[ "$FAKE_DELAY" = 0 ] || read -rt "$FAKE_DELAY" <> <(:) || :
case $FAKE_OUT in b:*) printf %b "${FAKE_OUT#b:}" ;; *) printf %s "${FAKE_OUT#64:}" | base64 -d ;; esac
case $FAKE_ERR in b:*) printf %b "${FAKE_ERR#b:}" >&2 ;; *) printf %s "${FAKE_ERR#64:}" | base64 -d >&2 ;; esac
exit "$FAKE_CODE"'

function Start-HiddenProcess {
    param(
        [System.Diagnostics.ProcessStartInfo]$StartInfo
    )
    $answer = Find-ProgramAnswer $StartInfo.FileName $StartInfo.Arguments
    if ($null -eq $answer) {
        Write-FakeNote "no program answer for: $($StartInfo.FileName) $($StartInfo.Arguments)"
        throw (New-Object System.ComponentModel.Win32Exception(2, 'The system cannot find the file specified'))
    }
    $outEncoding = $StartInfo.StandardOutputEncoding
    if ($null -eq $outEncoding) { $outEncoding = [Console]::OutputEncoding }
    $errEncoding = $StartInfo.StandardErrorEncoding
    if ($null -eq $errEncoding) { $errEncoding = [Console]::OutputEncoding }
    $runner = New-Object System.Diagnostics.ProcessStartInfo
    $runner.FileName = '/bin/bash'
    $runner.ArgumentList.Add('-c')
    $runner.ArgumentList.Add($script:AnswerScript)
    $runner.UseShellExecute = $false
    $runner.CreateNoWindow = $true
    $runner.RedirectStandardOutput = $StartInfo.RedirectStandardOutput
    $runner.RedirectStandardError = $StartInfo.RedirectStandardError
    $runner.RedirectStandardInput = $StartInfo.RedirectStandardInput
    $runner.StandardOutputEncoding = $StartInfo.StandardOutputEncoding
    $runner.StandardErrorEncoding = $StartInfo.StandardErrorEncoding
    $runner.Environment['FAKE_DELAY'] = ([double]$answer.DelayMs / 1000.0).ToString([Globalization.CultureInfo]::InvariantCulture)
    $runner.Environment['FAKE_OUT'] = [VelmarFakeWindows.MachineFile]::ShellBytes($outEncoding.GetBytes($answer.Stdout))
    $runner.Environment['FAKE_ERR'] = [VelmarFakeWindows.MachineFile]::ShellBytes($errEncoding.GetBytes($answer.Stderr))
    $runner.Environment['FAKE_CODE'] = [string]($answer.ExitCode -band 255)
    return [System.Diagnostics.Process]::Start($runner)
}

# `& name.exe args`: the recorded standard output as lines on the output stream, standard error
# as error records (so 2>&1 merges and 2>$null drops them), the exit code in $LASTEXITCODE.
function Invoke-ProgramByName {
    param([string]$Name, [object[]]$Arguments)
    $text = (@($Arguments) | ForEach-Object { [string]$_ }) -join ' '
    $answer = Find-ProgramAnswer $Name $text
    if ($null -eq $answer) {
        Write-FakeNote "no program answer for: $Name $text"
        $global:LASTEXITCODE = 1
        return
    }
    if ($answer.DelayMs -gt 0) {
        Start-Sleep -Milliseconds $answer.DelayMs
    }
    foreach ($line in (Split-OutputLines $answer.Stdout)) {
        $line
    }
    $ErrorActionPreference = 'Continue'
    foreach ($line in (Split-OutputLines $answer.Stderr)) {
        Write-Error -Message $line -Category NotSpecified -ErrorId 'NativeCommandError'
    }
    $global:LASTEXITCODE = $answer.ExitCode
}

function Split-OutputLines {
    param([string]$Text)
    if ([string]::IsNullOrEmpty($Text)) {
        return @()
    }
    $lines = $Text -split '\r?\n'
    if ($lines[-1] -eq '') {
        $lines = $lines[0..($lines.Count - 2)]
    }
    return $lines
}

# One global function per program name the machine records (`netsh.exe`, `wsl.exe`, ...).
# Defined by one block run here, so bound to this module; the names are plain file names.
function Register-ProgramFunctions {
    $definitions = foreach ($name in [VelmarFakeWindows.MachineFile]::ProgramNames((Get-FakeMachine).Programs)) {
        "function global:$name { Invoke-ProgramByName -Name '$name' -Arguments `$args }"
    }
    . ([scriptblock]::Create(($definitions -join "`n")))
}
