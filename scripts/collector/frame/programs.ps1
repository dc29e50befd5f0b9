#region programs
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

# System32 and its 32-bit twin SysWOW64 as the system names them, never from the environment
# (the signed-in user sets that); the ones the system gives in a plain form. Read once a run.
$script:SystemFolders = $null
function Get-SystemFolders {
    if ($null -ne $script:SystemFolders) {
        return , $script:SystemFolders
    }
    $folders = New-Object 'System.Collections.Generic.List[string]'
    foreach ($name in @('System', 'SystemX86')) {
        $folder = ''
        try {
            $folder = ([string](Get-SystemFolderPath -Folder $name)).TrimEnd('\')
        } catch {
            $folder = ''
        }
        if (Test-PlainLocalPath $folder) {
            [void]$folders.Add($folder)
        }
    }
    $script:SystemFolders = $folders
    return , $folders
}

# The one rule for what the collector starts, which Invoke-Program applies to every start. A
# standard run starts what it finds. An elevated run starts only Windows' own programs, files
# directly in System32 or SysWOW64: any other program, wherever it lies, reads the signed-in
# user's own configuration (git its .gitconfig, docker its contexts, go its env file, py.exe
# the user's own Pythons) and would do what it says with administrator rights, and a folder's
# name tells nothing about who may write in it (nvm-windows makes C:\Program Files\nodejs a
# link into the user's profile). Such programs are reported from their files instead.
function Test-ProgramAllowed {
    param(
        $Path
    )
    if (-not $script:Elevated) {
        return $true
    }
    $text = [string]$Path
    if (-not (Test-PlainLocalPath $text)) {
        return $false
    }
    $parent = $text.Substring(0, $text.LastIndexOf('\'))
    foreach ($folder in (Get-SystemFolders)) {
        if ([string]::Equals($parent, $folder, [System.StringComparison]::OrdinalIgnoreCase)) {
            return $true
        }
    }
    return $false
}

# The version of a program the rule does not let this run start, from its file's version
# information, where its own version command would have told it; null for a program that may
# start, whose failed, timed-out or skipped command nothing stands in for.
function Get-StandInVersion {
    param(
        $Path
    )
    if (Test-ProgramAllowed $Path) {
        return $null
    }
    return Get-FileVersionText $Path
}

# Whether a file is a batch file, which only the command interpreter runs (by its name alone:
# the path's text is the machine's and may hold anything).
function Test-BatchFile {
    param(
        [string]$Path
    )
    return ($Path -match '(?i)\.(cmd|bat)$')
}

# Runs one program hidden, both pipes drained asynchronously, and waits at most TimeoutMs
# (0: no limit of its own), always within the run's deadline, in the folder of FilePath (the
# Windows folder when the path names none). Gives an object with Output,
# Error and ExitCode, or null when it was skipped, refused, could not start or did not end in
# time (it is then killed). Output is decoded with Encoding, by default the console output
# encoding. A batch file runs through the command interpreter named by ComSpec, with /d: without
# it (and so when a batch file is started directly) the interpreter first runs the AutoRun
# commands of the registry, the user's own among them.
function Invoke-Program {
    param(
        [string]$FilePath,
        [string]$ArgumentText = '',
        [long]$TimeoutMs = 0,
        $Encoding = $null
    )
    if ([string]::IsNullOrWhiteSpace($FilePath)) {
        return $null
    }
    $program = $FilePath
    if (Test-BatchFile $FilePath) {
        $program = [string]$env:ComSpec
        $ArgumentText = '/d /c ""' + $FilePath + '" ' + $ArgumentText + '"'
    }
    # The batch file is a program as much as its interpreter: both must pass.
    if ([string]::IsNullOrWhiteSpace($program) -or -not (Test-ProgramAllowed $FilePath) -or -not (Test-ProgramAllowed $program)) {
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
        $startInfo.FileName = $program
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
        # By the text alone, as Windows reads it on every system: a drive's root stays "C:\",
        # never "C:", the current folder of that drive.
        $folder = [string]$env:SystemRoot
        $cut = $FilePath.LastIndexOf('\')
        if ($cut -gt 0) {
            $folder = $FilePath.Substring(0, $cut)
            if ($folder -match '^[A-Za-z]:$') {
                $folder += '\'
            }
        }
        if (-not [string]::IsNullOrWhiteSpace($folder)) {
            $startInfo.WorkingDirectory = $folder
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
# starting once the run has taken 6,500 ms.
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
        $argumentText = ''
        if ($null -ne $Arguments) {
            $argumentText = @($Arguments) -join ' '
        }
        $run = Invoke-Program -FilePath $FilePath -ArgumentText $argumentText -TimeoutMs $TimeoutMs
        if ($null -eq $run) {
            return $null
        }
        return [string]$run.Output + [string]$run.Error
    } catch {
        return $null
    }
}
#endregion
