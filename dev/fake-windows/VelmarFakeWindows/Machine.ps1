# Reading one machine file into the tables the fakes answer from.

$script:KnownKeys = @('about', 'admin', 'now', 'env', 'folders', 'osVersion', 'powershellVersion', 'cim', 'registry',
    'programs', 'commands', 'cmdlets', 'files', 'net', 'cpuFeatures', 'displays')
$script:SystemFolderNames = @('System', 'SystemX86')

function Stop-MachineFile {
    param([string]$File, [string]$Where, [string]$Message)
    throw [VelmarFakeWindows.MachineFile]::FailureText($File, $Where, $Message)
}

function Get-JsonMembers {
    param($Node)
    return [VelmarFakeWindows.MachineFile]::Members($Node)
}

function Assert-JsonObject {
    param($Node, [string]$File, [string]$Where)
    if ($Node -isnot [System.Management.Automation.PSCustomObject]) {
        Stop-MachineFile $File $Where 'expected a JSON object'
    }
}

# The rules below are compiled (MachineFile.cs); these names are what the fakes call.

function ConvertTo-FakeDate {
    param($Value)
    return [VelmarFakeWindows.MachineFile]::FakeDate($Value)
}

function ConvertFrom-FakeDmtf {
    param([string]$Text)
    return [VelmarFakeWindows.MachineFile]::FromDmtf($Text)
}

function ConvertTo-FakeInstance {
    param($Node, [string]$TypeName)
    return [VelmarFakeWindows.MachineFile]::Instance($Node, $TypeName)
}

function Get-NamespaceKey {
    param([string]$Namespace)
    return [VelmarFakeWindows.MachineFile]::NamespaceKey($Namespace)
}

function ConvertTo-RegistryPath {
    param([string]$Path)
    return [VelmarFakeWindows.MachineFile]::RegistryPath($Path)
}

function ConvertTo-FilePath {
    param([string]$Path)
    return [VelmarFakeWindows.MachineFile]::FilePath($Path)
}

function Get-WindowsParent {
    param([string]$Path)
    return [VelmarFakeWindows.MachineFile]::WindowsParent($Path)
}

function Get-WindowsLeaf {
    param([string]$Path)
    return [VelmarFakeWindows.MachineFile]::WindowsLeaf($Path)
}

function Get-CommandLineKey {
    param([string]$Text)
    return [VelmarFakeWindows.MachineFile]::CommandLineKey($Text)
}

# The compiled readers fail with the machine file's own message; PowerShell would wrap it in
# "Exception calling ...".
function Invoke-CompiledRead {
    param([scriptblock]$Read)
    try {
        return & $Read
    } catch [System.Management.Automation.MethodInvocationException] {
        throw $_.Exception.InnerException.Message
    }
}

function Read-CimTable {
    param($Node, [string]$File)
    Invoke-CompiledRead { [VelmarFakeWindows.MachineFile]::ReadCim($Node, $File) }
}

function Read-RegistryTable {
    param($Node, [string]$File)
    Invoke-CompiledRead { [VelmarFakeWindows.MachineFile]::ReadRegistry($Node, $File) }
}

function Read-FileTable {
    param($Node, $Commands, [string]$File)
    Invoke-CompiledRead { [VelmarFakeWindows.MachineFile]::ReadFiles($Node, $Commands, $File) }
}

function Read-ProgramTable {
    param($Node, [string]$File)
    Invoke-CompiledRead { [VelmarFakeWindows.MachineFile]::ReadPrograms($Node, $File) }
}

function Read-Machine {
    param([string]$Path)
    if (-not (Microsoft.PowerShell.Management\Test-Path -LiteralPath $Path -PathType Leaf)) {
        throw "fake-windows: machine file $Path does not exist"
    }
    $text = [System.IO.File]::ReadAllText($Path)
    try {
        $root = ConvertFrom-Json -InputObject $text -DateKind String -ErrorAction Stop
    } catch {
        $reason = $_.Exception.Message -replace '^Conversion from JSON failed with error: ', ''
        throw "fake-windows: machine file ${Path} is not valid JSON: $reason"
    }
    Assert-JsonObject $root $Path 'the top level'
    foreach ($member in (Get-JsonMembers $root)) {
        if ($script:KnownKeys -notcontains $member.Name) {
            Stop-MachineFile $Path $member.Name "unknown key; the keys are $($script:KnownKeys -join ', ')"
        }
    }

    $envTable = [ordered]@{}
    if ($null -ne $root.env) {
        Assert-JsonObject $root.env $Path 'env'
        foreach ($member in (Get-JsonMembers $root.env)) {
            $envTable[$member.Name] = [string]$member.Value
        }
    }
    $folders = @{}
    if ($null -ne $root.folders) {
        Assert-JsonObject $root.folders $Path 'folders'
        foreach ($member in (Get-JsonMembers $root.folders)) {
            if ($script:SystemFolderNames -notcontains $member.Name) {
                Stop-MachineFile $Path "folders.$($member.Name)" "unknown folder; the folders are $($script:SystemFolderNames -join ', ')"
            }
            $folders[$member.Name] = [string]$member.Value
        }
    }
    $commands = [ordered]@{}
    if ($null -ne $root.commands) {
        Assert-JsonObject $root.commands $Path 'commands'
        foreach ($member in (Get-JsonMembers $root.commands)) {
            $commands[$member.Name.ToLowerInvariant()] = [string]$member.Value
        }
    }
    $cmdlets = @{}
    if ($null -ne $root.cmdlets) {
        Assert-JsonObject $root.cmdlets $Path 'cmdlets'
        foreach ($member in (Get-JsonMembers $root.cmdlets)) {
            $delay = $null
            if ($member.Value -is [System.Management.Automation.PSCustomObject]) {
                $delay = $member.Value.PSObject.Properties['delayMs']
            }
            if ($null -ne $delay -and ($delay.Value -isnot [long] -or $delay.Value -lt 0 -or $delay.Value -gt [int]::MaxValue)) {
                Stop-MachineFile $Path "cmdlets.'$($member.Name)'.delayMs" 'expected a whole number of milliseconds'
            }
            $cmdlets[$member.Name] = $member.Value
        }
    }
    $cpuFeatures = $null
    if ($null -ne $root.PSObject.Properties['cpuFeatures']) {
        $cpuFeatures = [int[]]@($root.cpuFeatures | Where-Object { $null -ne $_ })
    }
    $net = $root.net
    if ($null -ne $net) {
        Assert-JsonObject $net $Path 'net'
        foreach ($member in (Get-JsonMembers $net)) {
            if (@('echo', 'tcp', 'dns') -notcontains $member.Name) {
                Stop-MachineFile $Path "net.$($member.Name)" 'unknown probe; the probes are echo, tcp, dns'
            }
        }
    }

    $now = $null
    if ($null -ne $root.now) {
        try {
            $now = [datetime]::ParseExact([string]$root.now, 'yyyy-MM-ddTHH:mm:ss', [Globalization.CultureInfo]::InvariantCulture)
        } catch {
            Stop-MachineFile $Path 'now' 'a local time written yyyy-MM-ddTHH:mm:ss is expected'
        }
    }

    return [pscustomobject]@{
        File = $Path
        About = [string]$root.about
        Admin = [bool]$root.admin
        Now = $now
        Env = $envTable
        Folders = $folders
        OsVersion = $root.osVersion
        PowerShellVersion = $root.powershellVersion
        Cim = Read-CimTable $root.cim $Path
        Registry = Read-RegistryTable $root.registry $Path
        Programs = Read-ProgramTable $root.programs $Path
        Commands = $commands
        Cmdlets = $cmdlets
        Files = Read-FileTable $root.files $commands $Path
        Net = $net
        CpuFeatures = $cpuFeatures
        HasDisplays = $null -ne $root.PSObject.Properties['displays']
        Displays = $root.displays
    }
}

# Lines for the person writing a machine test: what the fake could not answer. They go to the
# file VELMAR_FAKE_LOG names (dev/scan shows them), else to standard error, where the runner
# reads them only when the script fails.
function Write-FakeNote {
    param([string]$Text)
    $line = 'fake-windows: ' + $Text
    try {
        if ([string]::IsNullOrEmpty($env:VELMAR_FAKE_LOG)) {
            [Console]::Error.WriteLine($line)
        } else {
            [System.IO.File]::AppendAllText($env:VELMAR_FAKE_LOG, $line + "`n")
        }
    } catch {
        return
    }
}
