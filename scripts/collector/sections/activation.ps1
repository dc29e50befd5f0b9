#region activation helpers
# Milliseconds to wait for the activation query: up to the collector's 8-second budget,
# at least 200 ms and at most 2.5 s, within the run's deadline.
function Get-ActivationWaitMs {
    param(
        [long]$ElapsedMs
    )
    $waitMs = 8000 - $ElapsedMs
    if ($waitMs -lt 200) {
        $waitMs = 200
    }
    if ($waitMs -gt 2500) {
        $waitMs = 2500
    }
    # Never past the run's deadline: then only an answer already there is taken.
    $leftMs = $script:RunDeadlineMs - $script:RunStartMs - $ElapsedMs
    if ($waitMs -gt $leftMs) {
        $waitMs = [Math]::Max([long]0, $leftMs)
    }
    return [int]$waitMs
}

# The background query's record, waited for at most as long as the budget allows at this
# point of the run; null when it gave none, did not end in time or failed (with a warning).
function Receive-ActivationResult {
    param(
        $Instance,
        $Handle,
        [long]$ElapsedMs
    )
    try {
        $waitMs = Get-ActivationWaitMs $ElapsedMs
        if (-not $Handle.AsyncWaitHandle.WaitOne($waitMs)) {
            Add-Warn ((Get-Text 'warnings.activationFailed') -f 'timeout')
            try {
                # Asked to stop, never awaited: a late answer is not read.
                [void]$Instance.BeginStop($null, $null)
            } catch {
                return $null
            }
            return $null
        }
        $output = $Instance.EndInvoke($Handle)
        [void]$Instance.Dispose()
        if ($null -ne $output -and $output.Count -gt 0) {
            return $output[0]
        }
        return $null
    } catch {
        Add-Warn ((Get-Text 'warnings.activationFailed') -f $_.Exception.Message)
        return $null
    }
}

# The activation word of the query's status. A query that failed (denied, timed out) read no
# licence at all: its warning is the failure's, not "read without a status".
function Get-ActivationWord {
    param(
        $Status,
        $Failure = $null
    )
    if ($null -ne $Failure) {
        Add-Warn ((Get-Text 'warnings.activationFailed') -f [string]$Failure)
        return (Get-Text 'status.unknown')
    }
    $code = To-IntOrNull $Status
    if ($null -eq $code) {
        Add-Warn (Get-Text 'warnings.activationUnknown')
        return (Get-Text 'status.unknown')
    }
    if ($code -eq 1) {
        return (Get-Text 'status.activated')
    }
    if ($code -eq 0 -or $code -eq 5) {
        return (Get-Text 'status.notActivated')
    }
    if ($code -eq 2 -or $code -eq 3 -or $code -eq 6) {
        return (Get-Text 'status.grace')
    }
    return (Get-Text 'status.unknown')
}

function Get-ActivationChannel {
    param(
        $Channel
    )
    if ($null -eq $Channel) {
        return $null
    }
    $text = [string]$Channel
    if ($text -match '(?i)oem') {
        return 'OEM'
    }
    if ($text -match '(?i)retail') {
        return 'Retail'
    }
    if ($text -match '(?i)volume') {
        return 'Volume'
    }
    if ([string]::IsNullOrWhiteSpace($text)) {
        return $null
    }
    return $text
}
#endregion

# -- run --
#region activation result
$activation = $null
if ($null -ne $script:ActivationHandle -and $null -ne $script:ActivationPs) {
    $activation = Receive-ActivationResult $script:ActivationPs $script:ActivationHandle ([long]$script:TotalSw.ElapsedMilliseconds)
}
if ($null -ne $activation) {
    $system.activation = Get-ActivationWord (Get-ItemValue $activation 'status') (Get-ItemValue $activation 'failure')
    $system.activationType = Get-ActivationChannel (Get-ItemValue $activation 'channel')
}
#endregion
