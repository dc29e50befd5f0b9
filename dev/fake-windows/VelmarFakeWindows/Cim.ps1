# Get-CimInstance answered from the machine's "cim" table: namespace, class, filter (or a simple
# WQL query), operation time-out, faults and hangs.

function New-CimError {
    param([string]$Message, [string]$Id, [System.Management.Automation.ErrorCategory]$Category, $Target)
    $exception = New-Object System.InvalidOperationException($Message)
    return New-Object System.Management.Automation.ErrorRecord($exception, $Id, $Category, $Target)
}

# A WMI filter of clauses joined by AND: Name = value, Name <> value, Name IS [NOT] NULL, with
# values True, False, numbers or quoted texts (compared without regard to letter case).
function Test-CimFilter {
    param($Instance, [string]$Filter)
    foreach ($clause in ($Filter -split '(?i)\s+AND\s+')) {
        $text = $clause.Trim().Trim('(', ')').Trim()
        if ($text -match '^(?i)(\w+)\s+IS\s+(NOT\s+)?NULL$') {
            $value = $Instance.PSObject.Properties[$Matches[1]]
            $isNull = $null -eq $value -or $null -eq $value.Value
            if ([bool]$Matches[2] -eq $isNull) {
                return $false
            }
            continue
        }
        if ($text -notmatch '^(\w+)\s*(=|<>|!=)\s*(.+)$') {
            throw "fake-windows: filter '$Filter' is not understood (clause '$text')"
        }
        $name = $Matches[1]
        $equal = $Matches[2] -eq '='
        $literal = $Matches[3].Trim()
        $prop = $Instance.PSObject.Properties[$name]
        $actual = if ($null -eq $prop) { $null } else { $prop.Value }
        if ($literal -match "^'(.*)'$" -or $literal -match '^"(.*)"$') {
            $same = [string]$actual -eq $Matches[1].Replace('\\', '\')
        } elseif ($literal -match '^(?i)(true|false)$') {
            $same = $null -ne $actual -and [bool]$actual -eq ($literal -eq 'true')
        } else {
            $same = $null -ne $actual -and [string]$actual -eq $literal
        }
        if ($same -ne $equal) {
            return $false
        }
    }
    return $true
}

function Get-CimInstance {
    [CmdletBinding(DefaultParameterSetName = 'ClassNameComputerSet')]
    param(
        [Parameter(Position = 0, ParameterSetName = 'ClassNameComputerSet')]
        [Alias('Class')]
        [string]$ClassName,
        [Parameter(ParameterSetName = 'QueryComputerSet', Mandatory = $true)]
        [string]$Query,
        [string]$QueryDialect,
        [string]$Namespace = 'root/cimv2',
        [string]$Filter,
        [Alias('OT')]
        [uint32]$OperationTimeoutSec = 0,
        [string[]]$Property,
        [switch]$KeyOnly,
        [switch]$Shallow,
        [string[]]$ComputerName,
        $CimSession
    )
    if ($PSCmdlet.ParameterSetName -eq 'QueryComputerSet') {
        if ($Query -notmatch '^(?i)\s*SELECT\s+.+?\s+FROM\s+(\w+)(\s+WHERE\s+(.+))?\s*$') {
            throw "fake-windows: query '$Query' is not understood"
        }
        $ClassName = $Matches[1]
        $Filter = [string]$Matches[3]
    }
    $machine = Get-FakeMachine
    $key = (Get-NamespaceKey $Namespace) + ':' + $ClassName.ToLowerInvariant()
    $entry = $machine.Cim[$key]
    if ($null -eq $entry) {
        return
    }
    # A "timeout" fault answers after its delay (by default never); any answer later than the
    # operation time-out becomes the time-out error at that moment.
    $limitMs = [long]$OperationTimeoutSec * 1000
    $waitMs = $entry.DelayMs
    if ($entry.Fault -eq 'timeout' -and $null -eq $waitMs) {
        $waitMs = [long]::MaxValue
    }
    if ($null -eq $waitMs) {
        $waitMs = [long]0
    }
    $timedOut = $entry.Fault -eq 'timeout'
    if ($limitMs -gt 0 -and $waitMs -gt $limitMs) {
        $waitMs = $limitMs
        $timedOut = $true
    }
    if ($waitMs -eq [long]::MaxValue) {
        $waitMs = [long]60000
    }
    if ($waitMs -gt 0) {
        Start-Sleep -Milliseconds $waitMs
    }
    if ($timedOut) {
        $PSCmdlet.WriteError((New-CimError 'The operation has timed out.' 'HRESULT 0x80338029' OperationTimeout $ClassName))
        return
    }
    if ($entry.Fault -eq 'denied') {
        $PSCmdlet.WriteError((New-CimError 'Access denied ' 'HRESULT 0x80041003' PermissionDenied $ClassName))
        return
    }
    if ($entry.Fault -eq 'invalidClass') {
        $PSCmdlet.WriteError((New-CimError 'Invalid class ' 'HRESULT 0x80041010' MetadataError $ClassName))
        return
    }
    foreach ($instance in $entry.Instances) {
        if ([string]::IsNullOrWhiteSpace($Filter) -or (Test-CimFilter $instance $Filter)) {
            $instance
        }
    }
}
