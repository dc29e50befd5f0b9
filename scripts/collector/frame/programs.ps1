#region programs
# Runs one program hidden, both pipes drained asynchronously, and waits at most TimeoutMs
# (0: no limit of its own), always within the run's deadline. Gives an object with Output,
# Error and ExitCode, or null when it was skipped, could not start or did not end in time (it
# is then killed). Output is decoded with Encoding, by default the console output encoding.
function Invoke-Program {
    param(
        [string]$FilePath,
        [string]$ArgumentText = '',
        [long]$TimeoutMs = 0,
        [string]$WorkingFolder = '',
        $Encoding = $null
    )
    if ([string]::IsNullOrWhiteSpace($FilePath)) {
        return $null
    }
    # Elevated, only programs from the system's own folders start, whoever asks.
    if (-not (Test-ProbeAllowed $FilePath)) {
        return $null
    }
    $limitMs = Get-SourceTimeoutMs -LimitMs $TimeoutMs
    if ($limitMs -le 0) {
        return $null
    }
    $process = $null
    try {
        if ($null -eq $Encoding) {
            $Encoding = [Console]::OutputEncoding
        }
        $startInfo = New-Object System.Diagnostics.ProcessStartInfo
        $startInfo.FileName = $FilePath
        $startInfo.Arguments = $ArgumentText
        $startInfo.UseShellExecute = $false
        # The program shares PowerShell's console, which the runner started without a window and
        # the bootstrap set to UTF-8: it stays hidden and writes UTF-8. A console of its own
        # (CreateNoWindow) would have the system's OEM code page (936 on a Chinese Windows), and
        # a Chinese network or plan name would come back garbled.
        $startInfo.CreateNoWindow = $false
        $startInfo.RedirectStandardOutput = $true
        $startInfo.RedirectStandardError = $true
        $startInfo.StandardOutputEncoding = $Encoding
        $startInfo.StandardErrorEncoding = $Encoding
        if (-not [string]::IsNullOrWhiteSpace($WorkingFolder)) {
            $startInfo.WorkingDirectory = $WorkingFolder
        }
        $clock = [System.Diagnostics.Stopwatch]::StartNew()
        $process = Start-HiddenProcess -StartInfo $startInfo
        if ($null -eq $process) {
            return $null
        }
        $outRead = $process.StandardOutput.ReadToEndAsync()
        $errRead = $process.StandardError.ReadToEndAsync()
        if (-not $process.WaitForExit([int]$limitMs)) {
            try {
                [void]$process.Kill()
            } catch {
                # A process that ended meanwhile cannot be killed; nothing is lost.
                $answer = $null
            }
            return $null
        }
        # A process it left behind may hold the pipes: wait for the reads only within the limit
        # (and a moment more, so that a program ending at its limit keeps its output).
        $outText = ''
        $errText = ''
        $leftMs = [Math]::Max([long]250, $limitMs - [long]$clock.ElapsedMilliseconds)
        if ($outRead.Wait([int]$leftMs) -and -not $outRead.IsFaulted) {
            $outText = [string]$outRead.Result
        }
        $leftMs = [Math]::Max([long]250, $limitMs - [long]$clock.ElapsedMilliseconds)
        if ($errRead.Wait([int]$leftMs) -and -not $errRead.IsFaulted) {
            $errText = [string]$errRead.Result
        }
        $answer = [pscustomobject]@{
            Output = $outText
            Error = $errText
            ExitCode = [int]$process.ExitCode
        }
        return $answer
    } catch {
        return $null
    } finally {
        if ($null -ne $process) {
            try {
                [void]$process.Dispose()
            } catch {
                $process = $null
            }
        }
    }
}

# A program's standard output followed by its standard error, or null; version commands stop
# starting once the run has taken 6,500 ms. Batch files run through the command interpreter.
function Invoke-CommandText {
    param(
        [string]$FilePath,
        [string[]]$Arguments = @(),
        [int]$TimeoutMs = 1200
    )
    try {
        if ([string]::IsNullOrWhiteSpace($FilePath)) {
            return $null
        }
        if ($script:TotalSw.ElapsedMilliseconds -gt 6500) {
            return $null
        }
        # A batch file is the program even though the command interpreter starts it.
        if (-not (Test-ProbeAllowed $FilePath)) {
            return $null
        }
        $argumentText = ''
        if ($null -ne $Arguments) {
            $argumentText = @($Arguments) -join ' '
        }
        $program = $FilePath
        $extension = [System.IO.Path]::GetExtension($FilePath)
        if ($null -ne $extension -and ($extension.ToLowerInvariant() -eq '.cmd' -or $extension.ToLowerInvariant() -eq '.bat')) {
            $program = [string]$env:ComSpec
            $argumentText = '/d /c ""' + $FilePath + '" ' + $argumentText + '"'
        }
        $folder = [System.IO.Path]::GetDirectoryName($FilePath)
        if ([string]::IsNullOrEmpty($folder)) {
            $folder = [string]$env:SystemRoot
        }
        $run = Invoke-Program -FilePath $program -ArgumentText $argumentText -TimeoutMs $TimeoutMs -WorkingFolder $folder
        if ($null -eq $run) {
            return $null
        }
        return [string]$run.Output + [string]$run.Error
    } catch {
        return $null
    }
}
#endregion
