#region run deadline
# One deadline for the whole run, 14 s after PowerShell's own start: the runner's 20 s run from
# there, so whatever came before the script's first line (PowerShell's start, an antivirus
# scanning the new script file, a busy disk) counts too. Every management query, program, probe
# and look-up gets at most what remains of it, and once it has passed they are skipped: what is
# left (compat, score, the result file) is written by about 17 s. The sources' own shorter
# limits stay.
$script:RunDeadlineMs = 14000
$script:SkippedSources = 0
# Milliseconds from PowerShell's start to the start of $script:TotalSw, set when the run begins.
$script:RunStartMs = 0

function Get-RunRemainingMs {
    return [long]($script:RunDeadlineMs - $script:RunStartMs - $script:TotalSw.ElapsedMilliseconds)
}

# The time one source may take: its own limit (0 for none) cut to what remains of the run.
# 0 when the deadline has passed: the caller skips the source, and the section's timer
# records the skip as the section's failure.
function Get-SourceTimeoutMs {
    param(
        [long]$LimitMs = 0
    )
    $remaining = Get-RunRemainingMs
    if ($remaining -le 0) {
        $script:SkippedSources = $script:SkippedSources + 1
        return [long]0
    }
    if ($LimitMs -le 0 -or $LimitMs -gt $remaining) {
        return [long]$remaining
    }
    return [long]$LimitMs
}

# Whether a look-up (registry, file, command, one step of a long walk) may still run; false,
# counted as a skipped source, once the deadline has passed.
function Test-TimeLeft {
    return ((Get-SourceTimeoutMs) -gt 0)
}

# A management query's operation time-out in whole seconds: its own limit cut to what remains,
# rounded down so that the query cannot outlast the deadline; 0 (skip it, counted as a skipped
# source) when less than one second remains.
function Get-QueryTimeoutSec {
    param(
        [int]$TimeoutSec = 8
    )
    $limitMs = Get-SourceTimeoutMs -LimitMs ([long]$TimeoutSec * 1000)
    if ($limitMs -le 0) {
        return 0
    }
    $seconds = [int][Math]::Floor($limitMs / 1000.0)
    if ($seconds -lt 1) {
        $script:SkippedSources = $script:SkippedSources + 1
    }
    return $seconds
}

# The time the run had used before the script's first line: from PowerShell's start to the
# script's stopwatch. 0 when the start cannot be read or is no start of this run (the script
# run by hand in a console opened long before, a clock turned meanwhile): the runner ends a
# run 20 s after starting PowerShell.
function Get-StartLeadMs {
    try {
        $started = Get-ProcessStartTime
        $ageMs = ([System.DateTime]::UtcNow - $started.ToUniversalTime()).TotalMilliseconds
        $leadMs = [long]$ageMs - [long]$script:TotalSw.ElapsedMilliseconds
        if ($leadMs -lt 0 -or $leadMs -gt 20000) {
            return [long]0
        }
        return $leadMs
    } catch {
        return [long]0
    }
}

# A cmdlet that is a management query underneath (Defender's status) runs in a runspace of its
# own and is waited for like a CIM query: a provider that hangs would otherwise hold the
# section until the runner ends the run. Its first object, or null when it was skipped, failed
# or did not answer within its limit (the runspace is then asked to stop and left behind).
function Invoke-QueryCmdlet {
    param(
        [string]$Name,
        [int]$TimeoutSec = 8
    )
    $timeoutSec = Get-QueryTimeoutSec -TimeoutSec $TimeoutSec
    if ($timeoutSec -le 0) {
        return $null
    }
    $instance = $null
    try {
        $instance = [System.Management.Automation.PowerShell]::Create()
        [void]$instance.AddCommand($Name).AddParameter('ErrorAction', 'Stop')
        $handle = $instance.BeginInvoke()
        if (-not $handle.AsyncWaitHandle.WaitOne($timeoutSec * 1000)) {
            # Asked to stop, never awaited: disposing would wait for the provider.
            [void]$instance.BeginStop($null, $null)
            $instance = $null
            return $null
        }
        $output = $instance.EndInvoke($handle)
        if ($null -eq $output -or $output.Count -eq 0) {
            return $null
        }
        return $output[0]
    } catch {
        return $null
    } finally {
        if ($null -ne $instance) {
            try {
                [void]$instance.Dispose()
            } catch {
                $instance = $null
            }
        }
    }
}
#endregion
