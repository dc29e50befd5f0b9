# The script's seams, answered from the machine file. Each has the name, parameters and kind of
# answer of the script's own function; the script defines its own only when none exists.

function Test-ProcessElevated {
    return [bool](Get-FakeMachine).Admin
}

# The start of the process the runner started: the launcher, which sets VELMAR_FAKE_PROCESS to
# its id. PowerShell 7 runs in a child of that process (the .NET tool's), whose own start would
# leave out what came before it. Any other value of the variable fails as an unreadable start
# does on Windows (the script then counts from its own first line); without it (a test
# session), this process's start.
function Get-ProcessStartTime {
    $id = $env:VELMAR_FAKE_PROCESS
    if ($null -eq $id) {
        return [System.Diagnostics.Process]::GetCurrentProcess().StartTime
    }
    if ($id -notmatch '^\d+$') {
        throw (New-Object System.ComponentModel.Win32Exception(5, 'Access is denied'))
    }
    # Field 22 of the process's stat line: its start in clock ticks (100 a second) after boot.
    $stat = [System.IO.File]::ReadAllText("/proc/$id/stat")
    $fields = $stat.Substring($stat.LastIndexOf(')') + 2).Split(' ')
    $uptime = [double]([System.IO.File]::ReadAllText('/proc/uptime').Split(' ')[0])
    return [System.DateTime]::Now.AddSeconds([double]$fields[19] / 100.0 - $uptime)
}

function Get-OsVersion {
    $text = (Get-FakeMachine).OsVersion
    if ([string]::IsNullOrWhiteSpace($text)) {
        throw 'fake-windows: the machine file has no osVersion'
    }
    return [version]$text
}

function Get-PowerShellVersion {
    $text = (Get-FakeMachine).PowerShellVersion
    if ([string]::IsNullOrWhiteSpace($text)) {
        throw 'fake-windows: the machine file has no powershellVersion'
    }
    return [version]$text
}

function ConvertFrom-DmtfDateTime {
    param([string]$Text)
    $date = ConvertFrom-FakeDmtf $Text
    if ($null -eq $date) {
        throw (New-Object System.ArgumentOutOfRangeException('dmtfDate'))
    }
    return $date
}

function Find-LocalMachineKey {
    param([string]$Path)
    return (Get-FakeMachine).Registry[('HKLM:\' + $Path.Trim('\')).ToLowerInvariant()]
}

function Get-LocalMachineSubKeyNames {
    param([string]$Path)
    $entry = Find-LocalMachineKey $Path
    if ($null -eq $entry) {
        return $null
    }
    return , [string[]]@($entry.Children)
}

function Get-LocalMachineValue {
    param([string]$Path, [string]$Name)
    $entry = Find-LocalMachineKey $Path
    if ($null -eq $entry -or -not $entry.Values.Contains($Name)) {
        return $null
    }
    $value = $entry.Values[$Name]
    if ($value -is [array]) {
        return , $value
    }
    return $value
}

# Probes from "net": "echo" the round-trip ms (null: no reply), "tcp" true (connected), false
# (refused) or "timeout", "dns" true, false or "timeout". A missing probe fails at once.
function Get-ProbeAnswer {
    param([string]$Name)
    $net = (Get-FakeMachine).Net
    if ($null -eq $net -or $null -eq $net.PSObject.Properties[$Name]) {
        return $null
    }
    return $net.$Name
}

function Send-EchoProbe {
    param([string]$Address, [int]$TimeoutMs)
    $answer = Get-ProbeAnswer 'echo'
    if ('timeout' -eq $answer) {
        Start-Sleep -Milliseconds $TimeoutMs
        return $null
    }
    if ($null -eq $answer -or $answer -isnot [long]) {
        return $null
    }
    return [long]$answer
}

function Test-TcpProbe {
    param([string]$Address, [int]$Port, [int]$TimeoutMs)
    $answer = Get-ProbeAnswer 'tcp'
    if ('timeout' -eq $answer) {
        Start-Sleep -Milliseconds $TimeoutMs
        return $false
    }
    if ($answer -eq $true) {
        return $true
    }
    throw (New-Object System.Net.Sockets.SocketException(10061))
}

function Test-DnsProbe {
    param([string]$HostName, [int]$TimeoutMs)
    $answer = Get-ProbeAnswer 'dns'
    if ('timeout' -eq $answer) {
        Start-Sleep -Milliseconds $TimeoutMs
        return $false
    }
    return ($answer -eq $true)
}

# The system's own folders from "folders"; a folder the file leaves out is empty, as the
# system gives for a folder it does not have.
function Get-SystemFolderPath {
    param([string]$Folder)
    $path = (Get-FakeMachine).Folders[$Folder]
    if ($null -eq $path) {
        return ''
    }
    return $path
}

# The machine's "now" when the file fixes one, else the real clock.
function Get-LocalNow {
    $now = (Get-FakeMachine).Now
    if ($null -eq $now) {
        $now = Get-Date
    }
    return $now
}
