#region Windows seams
# The few places where the script reaches Windows through .NET rather than a cmdlet, one small
# function each. Each is defined only when no function of its name exists yet, so that a
# stand-in Windows loaded before the script can answer in its place; on Windows none exists.
if (-not (Test-Path -LiteralPath 'Function:\Test-ProcessElevated')) {
    # Whether this process runs with the built-in Administrators role.
    function Test-ProcessElevated {
        $identity = [System.Security.Principal.WindowsIdentity]::GetCurrent()
        $principal = New-Object System.Security.Principal.WindowsPrincipal($identity)
        return [bool]$principal.IsInRole([System.Security.Principal.WindowsBuiltInRole]::Administrator)
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Start-HiddenProcess')) {
    # Starts a program as the start information says; null when nothing was started.
    function Start-HiddenProcess {
        param(
            [System.Diagnostics.ProcessStartInfo]$StartInfo
        )
        $process = [System.Diagnostics.Process]::Start($StartInfo)
        return $process
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Get-ProcessStartTime')) {
    # When this PowerShell process started, as a local date-time.
    function Get-ProcessStartTime {
        $process = [System.Diagnostics.Process]::GetCurrentProcess()
        try {
            return $process.StartTime
        } finally {
            [void]$process.Dispose()
        }
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Get-OsVersion')) {
    # The version the operating system reports to .NET.
    function Get-OsVersion {
        $version = [System.Environment]::OSVersion.Version
        return $version
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Get-PowerShellVersion')) {
    # The version of the PowerShell that runs the script.
    function Get-PowerShellVersion {
        $version = $PSVersionTable.PSVersion
        return $version
    }
}

if (-not (Test-Path -LiteralPath 'Function:\ConvertFrom-DmtfDateTime')) {
    # A DMTF date-time text as a local date-time; raises an error when it is not one.
    function ConvertFrom-DmtfDateTime {
        param(
            [string]$Text
        )
        $date = [System.Management.ManagementDateTimeConverter]::ToDateTime($Text)
        return $date
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Get-LocalMachineSubKeyNames')) {
    # Subkey names of a key under HKEY_LOCAL_MACHINE through the .NET registry API, which reads
    # keys whose values the registry provider would be refused; null when the key is missing.
    function Get-LocalMachineSubKeyNames {
        param(
            [string]$Path
        )
        $key = [Microsoft.Win32.Registry]::LocalMachine.OpenSubKey($Path)
        if ($null -eq $key) {
            return $null
        }
        try {
            $names = $key.GetSubKeyNames()
            return , $names
        } finally {
            [void]$key.Close()
        }
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Get-LocalMachineValue')) {
    # One value of a key under HKEY_LOCAL_MACHINE through the .NET registry API; null when the
    # key or the value is missing.
    function Get-LocalMachineValue {
        param(
            [string]$Path,
            [string]$Name
        )
        $key = [Microsoft.Win32.Registry]::LocalMachine.OpenSubKey($Path)
        if ($null -eq $key) {
            return $null
        }
        try {
            $value = $key.GetValue($Name)
            if ($value -is [array]) {
                return , $value
            }
            return $value
        } finally {
            [void]$key.Close()
        }
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Send-EchoProbe')) {
    # One ICMP echo: the round-trip milliseconds of a reply with the status Success, else null.
    function Send-EchoProbe {
        param(
            [string]$Address,
            [int]$TimeoutMs
        )
        $ping = New-Object System.Net.NetworkInformation.Ping
        try {
            $reply = $ping.Send($Address, $TimeoutMs)
            if ($null -ne $reply -and $reply.Status -eq [System.Net.NetworkInformation.IPStatus]::Success) {
                return [long]$reply.RoundtripTime
            }
            return $null
        } finally {
            [void]$ping.Dispose()
        }
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Test-TcpProbe')) {
    # A TCP connection attempt: true when it completes in time, false when the wait runs out;
    # a refused or failed connection raises its error.
    function Test-TcpProbe {
        param(
            [string]$Address,
            [int]$Port,
            [int]$TimeoutMs
        )
        $client = New-Object System.Net.Sockets.TcpClient
        try {
            $attempt = $client.BeginConnect($Address, $Port, $null, $null)
            if (-not $attempt.AsyncWaitHandle.WaitOne($TimeoutMs)) {
                return $false
            }
            [void]$client.EndConnect($attempt)
            return $true
        } finally {
            [void]$client.Close()
        }
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Test-DnsProbe')) {
    # A name lookup: true when it finishes in time with at least one address.
    function Test-DnsProbe {
        param(
            [string]$HostName,
            [int]$TimeoutMs
        )
        $lookup = [System.Net.Dns]::GetHostAddressesAsync($HostName)
        if (-not $lookup.Wait($TimeoutMs)) {
            return $false
        }
        return [bool](@($lookup.Result).Count -gt 0)
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Get-SystemFolderPath')) {
    # A folder as the system itself names it (System: System32, SystemX86: SysWOW64), never
    # from an environment variable; empty when the system has none.
    function Get-SystemFolderPath {
        param(
            [string]$Folder
        )
        # PowerShell turns the name into the SpecialFolder value.
        $path = [System.Environment]::GetFolderPath($Folder)
        return $path
    }
}

if (-not (Test-Path -LiteralPath 'Function:\Get-LocalNow')) {
    # The local time now, for the rules that depend on the day (the graphics driver's age).
    function Get-LocalNow {
        $now = Get-Date
        return $now
    }
}
#endregion
