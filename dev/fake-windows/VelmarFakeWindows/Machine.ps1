# Reading one machine file into the tables the fakes answer from.

$script:KnownKeys = @('about', 'admin', 'now', 'env', 'folders', 'osVersion', 'powershellVersion', 'cim', 'registry',
    'programs', 'commands', 'cmdlets', 'files', 'net', 'cpuFeatures', 'displays')
$script:SystemFolderNames = @('System', 'SystemX86')
$script:CimFaults = @('timeout', 'denied', 'invalidClass')
$script:ImpliedKey = { param($Path) [pscustomobject]@{ Path = $Path; Values = [ordered]@{}; Listed = $false } }
$script:ImpliedFolder = { param($Path) [pscustomobject]@{ Path = $Path; Folder = $true; Version = $null; ProductVersion = $null; Length = $null; Listed = $false } }

function Stop-MachineFile {
    param([string]$File, [string]$Where, [string]$Message)
    throw "fake-windows: machine file ${File}: at ${Where}: $Message"
}

function Get-JsonMembers {
    param($Node)
    if ($Node -is [System.Management.Automation.PSCustomObject]) {
        return @($Node.PSObject.Properties | ForEach-Object { [pscustomobject]@{ Name = $_.Name; Value = $_.Value } })
    }
    return $null
}

function Assert-JsonObject {
    param($Node, [string]$File, [string]$Where)
    if ($Node -isnot [System.Management.Automation.PSCustomObject]) {
        Stop-MachineFile $File $Where 'expected a JSON object'
    }
}

# CIM and registry texts that 5.1's ConvertTo-Json writes for dates, as the date-times a query gives.
function ConvertTo-FakeDate {
    param($Value)
    if ($Value -isnot [string]) {
        return $Value
    }
    if ($Value -match '^/Date\((-?\d+)\)/$') {
        return [DateTimeOffset]::FromUnixTimeMilliseconds([long]$Matches[1]).LocalDateTime
    }
    $dmtf = ConvertFrom-FakeDmtf $Value
    if ($null -ne $dmtf) {
        return $dmtf
    }
    return $Value
}

function ConvertFrom-FakeDmtf {
    param([string]$Text)
    if ($Text -notmatch '^(\d{14})\.(\d{6})([+-])(\d{3})$') {
        return $null
    }
    $local = [datetime]::ParseExact($Matches[1], 'yyyyMMddHHmmss', [Globalization.CultureInfo]::InvariantCulture)
    $local = $local.AddTicks([long]$Matches[2] * 10)
    $minutes = [int]$Matches[4]
    if ($Matches[3] -eq '-') {
        $minutes = - $minutes
    }
    $stamp = New-Object DateTimeOffset($local, [TimeSpan]::FromMinutes($minutes))
    return $stamp.LocalDateTime
}

function ConvertTo-FakeInstance {
    param($Node, [string]$TypeName)
    $instance = [ordered]@{}
    foreach ($member in (Get-JsonMembers $Node)) {
        $value = $member.Value
        if ($value -is [array]) {
            $value = @($value | ForEach-Object { ConvertTo-FakeDate $_ })
        } else {
            $value = ConvertTo-FakeDate $value
        }
        $instance[$member.Name] = $value
    }
    $object = [pscustomobject]$instance
    $object.PSObject.TypeNames.Insert(0, $TypeName)
    return $object
}

# 'root\CIMV2' and 'root/cimv2' name one namespace.
function Get-NamespaceKey {
    param([string]$Namespace)
    return $Namespace.Replace('\', '/').Trim('/').ToLowerInvariant()
}

function Read-CimTable {
    param($Node, [string]$File)
    $table = @{}
    if ($null -eq $Node) {
        return $table
    }
    Assert-JsonObject $Node $File 'cim'
    foreach ($member in (Get-JsonMembers $Node)) {
        $where = "cim.'$($member.Name)'"
        $cut = $member.Name.LastIndexOf(':')
        if ($cut -le 0 -or $cut -eq $member.Name.Length - 1) {
            Stop-MachineFile $File $where 'a key is "<namespace>:<Class>", for example "root/cimv2:Win32_BIOS"'
        }
        $namespace = $member.Name.Substring(0, $cut)
        $class = $member.Name.Substring($cut + 1)
        $typeName = 'Microsoft.Management.Infrastructure.CimInstance#' + $namespace.Replace('\', '/') + '/' + $class
        $entry = [pscustomobject]@{ Instances = @(); Fault = $null; DelayMs = $null }
        $value = $member.Value
        $list = @()
        if ($value -is [array]) {
            $list = $value
        } elseif ($value -is [System.Management.Automation.PSCustomObject]) {
            foreach ($part in (Get-JsonMembers $value)) {
                switch ($part.Name) {
                    'fault' {
                        if ($script:CimFaults -notcontains $part.Value) {
                            Stop-MachineFile $File "$where.fault" "'$($part.Value)' is not one of $($script:CimFaults -join ', ')"
                        }
                        $entry.Fault = [string]$part.Value
                    }
                    'delayMs' {
                        if ($part.Value -isnot [long] -or $part.Value -lt 0) {
                            Stop-MachineFile $File "$where.delayMs" 'expected a whole number of milliseconds'
                        }
                        $entry.DelayMs = [long]$part.Value
                    }
                    'instances' {
                        $list = @($part.Value)
                    }
                    default {
                        Stop-MachineFile $File "$where.$($part.Name)" 'unknown key; a class is a list of instances or {"fault", "delayMs", "instances"}'
                    }
                }
            }
        } else {
            Stop-MachineFile $File $where 'expected a list of instances or {"fault": ..., "delayMs": N}'
        }
        $instances = New-Object System.Collections.Generic.List[object]
        $index = 0
        foreach ($item in $list) {
            Assert-JsonObject $item $File "$where[$index]"
            $instances.Add((ConvertTo-FakeInstance $item $typeName))
            $index++
        }
        $entry.Instances = $instances.ToArray()
        $table[(Get-NamespaceKey $namespace) + ':' + $class.ToLowerInvariant()] = $entry
    }
    return $table
}

# A registry value as the provider gives it: numbers as 32-bit when they fit, lists of texts as
# multi-strings, lists of numbers as binary; {"type": ..., "value": ...} says the kind itself.
function ConvertTo-RegistryValue {
    param($Value, [string]$File, [string]$Where)
    if ($Value -is [System.Management.Automation.PSCustomObject]) {
        $kind = [string]$Value.type
        $raw = $Value.value
        switch ($kind) {
            'dword' {
                # Unsigned 32 bits in the file; the script gets .NET's Int32 view, as from Windows
                # (0xFFFFFFFF reads as -1).
                if (-not ($raw -is [long] -or $raw -is [int]) -or $raw -lt 0 -or $raw -gt [uint32]::MaxValue) {
                    Stop-MachineFile $File $Where 'a dword is a whole number from 0 to 4294967295'
                }
                return [BitConverter]::ToInt32([BitConverter]::GetBytes([uint32]$raw), 0)
            }
            'qword' { return [long]$raw }
            'binary' { return , [byte[]]@($raw) }
            'string' { return [string]$raw }
            'expand' { return [string]$raw }
            'multi' { return , [string[]]@($raw) }
            default { Stop-MachineFile $File $Where 'a typed value is {"type": "dword|qword|binary|string|expand|multi", "value": ...}' }
        }
    }
    if ($Value -is [long]) {
        if ($Value -ge [int]::MinValue -and $Value -le [int]::MaxValue) {
            return [int]$Value
        }
        return $Value
    }
    if ($Value -is [array]) {
        if (@($Value | Where-Object { $_ -isnot [string] }).Count -eq 0) {
            return , [string[]]$Value
        }
        return , [byte[]]@($Value)
    }
    return $Value
}

# 'HKLM:\SOFTWARE\X', 'HKEY_LOCAL_MACHINE\SOFTWARE\X' and 'Registry::HKEY_LOCAL_MACHINE\SOFTWARE\X'
# name one key: its table form is 'HKLM:\SOFTWARE\X'; null when the text is no registry path.
function ConvertTo-RegistryPath {
    param([string]$Path)
    $text = $Path -replace '^(?i)Microsoft\.PowerShell\.Core\\', '' -replace '^(?i)Registry::', ''
    if ($text -notmatch '^(?i)(HKLM|HKCU|HKEY_LOCAL_MACHINE|HKEY_CURRENT_USER)(:)?(\\.*)?$') {
        return $null
    }
    $hive = $Matches[1].ToUpperInvariant()
    if ($hive -eq 'HKEY_LOCAL_MACHINE') { $hive = 'HKLM' }
    if ($hive -eq 'HKEY_CURRENT_USER') { $hive = 'HKCU' }
    $rest = [string]$Matches[3]
    $parts = @($rest.Split('\') | Where-Object { $_ -ne '' })
    if ($parts.Count -eq 0) {
        return "${hive}:\"
    }
    return "${hive}:\" + ($parts -join '\')
}

function Read-RegistryTable {
    param($Node, [string]$File)
    $keys = [ordered]@{}
    if ($null -eq $Node) {
        return $keys
    }
    Assert-JsonObject $Node $File 'registry'
    foreach ($member in (Get-JsonMembers $Node)) {
        $where = "registry.'$($member.Name)'"
        $path = ConvertTo-RegistryPath $member.Name
        if ($null -eq $path) {
            Stop-MachineFile $File $where 'a key path starts with HKLM:\ or HKCU:\'
        }
        Assert-JsonObject $member.Value $File $where
        $values = [ordered]@{}
        foreach ($part in (Get-JsonMembers $member.Value)) {
            $values[$part.Name] = ConvertTo-RegistryValue $part.Value $File "$where.'$($part.Name)'"
        }
        if ($keys.Contains($path.ToLowerInvariant()) -and $keys[$path.ToLowerInvariant()].Listed) {
            Stop-MachineFile $File $where 'the key is listed twice'
        }
        Add-TreeEntry $keys $path ([pscustomobject]@{ Path = $path; Values = $values; Listed = $true }) $script:ImpliedKey
    }
    return $keys
}

# Adds an entry and every ancestor (made by Implied from its path) to a path table whose keys
# are lower-case; each entry knows its children's names in the order they first appear.
function Add-TreeEntry {
    param($Table, [string]$Path, $Entry, [scriptblock]$Implied)
    $key = $Path.ToLowerInvariant()
    if ($Table.Contains($key)) {
        $Entry | Add-Member -NotePropertyName Children -NotePropertyValue $Table[$key].Children -Force
    } else {
        $Entry | Add-Member -NotePropertyName Children -NotePropertyValue (New-Object System.Collections.Generic.List[string]) -Force
    }
    $Table[$key] = $Entry
    $parent = Get-WindowsParent $Path
    if ($null -eq $parent) {
        return
    }
    $parentKey = $parent.ToLowerInvariant()
    if (-not $Table.Contains($parentKey)) {
        Add-TreeEntry $Table $parent (& $Implied $parent) $Implied
    }
    $siblings = $Table[$parentKey].Children
    $leaf = Get-WindowsLeaf $Path
    if (-not $siblings.Contains($leaf)) {
        $siblings.Add($leaf)
    }
}

# Windows path pieces by Windows rules ('\' and '/' both separate; 'C:\' and 'HKLM:\' are roots).
function Get-WindowsParent {
    param([string]$Path)
    $text = $Path.Replace('/', '\').TrimEnd('\')
    $cut = $text.LastIndexOf('\')
    if ($cut -lt 0) {
        return $null
    }
    $parent = $text.Substring(0, $cut)
    if ($parent.EndsWith(':')) {
        $parent += '\'
    }
    return $parent
}

function Get-WindowsLeaf {
    param([string]$Path)
    $text = $Path.Replace('/', '\').TrimEnd('\')
    $cut = $text.LastIndexOf('\')
    return $text.Substring($cut + 1)
}

# 'c:/x/' and 'C:\x' name one file; null when the text is no drive-letter path.
function ConvertTo-FilePath {
    param([string]$Path)
    $text = $Path -replace '^(?i)Microsoft\.PowerShell\.Core\\FileSystem::', ''
    if ($text -notmatch '^([A-Za-z]):([\\/].*)?$') {
        return $null
    }
    $parts = @(([string]$Matches[2]).Replace('/', '\').Split('\') | Where-Object { $_ -ne '' })
    $root = $Matches[1].ToUpperInvariant() + ':\'
    return $root + ($parts -join '\')
}

function Read-FileTable {
    param($Node, $Commands, [string]$File)
    $files = [ordered]@{}
    Add-TreeEntry $files 'C:\' (& $script:ImpliedFolder 'C:\') $script:ImpliedFolder
    if ($null -ne $Node) {
        Assert-JsonObject $Node $File 'files'
        foreach ($member in (Get-JsonMembers $Node)) {
            $where = "files.'$($member.Name)'"
            $path = ConvertTo-FilePath $member.Name
            if ($null -eq $path) {
                Stop-MachineFile $File $where 'a file path starts with a drive letter, for example C:\Windows\System32\d3d12.dll'
            }
            Assert-JsonObject $member.Value $File $where
            $entry = [pscustomobject]@{ Path = $path; Folder = $false; Version = $null; ProductVersion = $null; Length = $null; Listed = $true }
            $exists = $true
            foreach ($part in (Get-JsonMembers $member.Value)) {
                switch ($part.Name) {
                    'exists' { $exists = [bool]$part.Value }
                    'folder' { $entry.Folder = [bool]$part.Value }
                    'version' { $entry.Version = [string]$part.Value }
                    'productVersion' { $entry.ProductVersion = [string]$part.Value }
                    'length' { $entry.Length = [long]$part.Value }
                    default { Stop-MachineFile $File "$where.$($part.Name)" 'unknown key; a file has "exists", "folder", "version", "productVersion", "length"' }
                }
            }
            if ($null -eq $entry.ProductVersion) {
                $entry.ProductVersion = $entry.Version
            }
            if ($exists) {
                Add-TreeEntry $files $path $entry $script:ImpliedFolder
            }
        }
    }
    foreach ($path in $Commands.Values) {
        $filePath = ConvertTo-FilePath $path
        if ($null -ne $filePath -and -not $files.Contains($filePath.ToLowerInvariant())) {
            Add-TreeEntry $files $filePath ([pscustomobject]@{ Path = $filePath; Folder = $false; Version = $null; ProductVersion = $null; Length = $null; Listed = $true }) $script:ImpliedFolder
        }
    }
    return $files
}

# Command lines compare without regard to letter case or runs of blanks.
function Get-CommandLineKey {
    param([string]$Text)
    return ($Text.Trim() -replace '\s+', ' ').ToLowerInvariant()
}

function Read-ProgramTable {
    param($Node, [string]$File)
    $programs = @{}
    if ($null -eq $Node) {
        return $programs
    }
    Assert-JsonObject $Node $File 'programs'
    foreach ($member in (Get-JsonMembers $Node)) {
        $where = "programs.'$($member.Name)'"
        Assert-JsonObject $member.Value $File $where
        $answer = [pscustomobject]@{ CommandLine = $member.Name; Stdout = ''; Stderr = ''; ExitCode = 0; DelayMs = 0 }
        foreach ($part in (Get-JsonMembers $member.Value)) {
            switch ($part.Name) {
                'stdout' { $answer.Stdout = [string]$part.Value }
                'stderr' { $answer.Stderr = [string]$part.Value }
                'exitCode' { $answer.ExitCode = [int]$part.Value }
                'delayMs' { $answer.DelayMs = [long]$part.Value }
                default { Stop-MachineFile $File "$where.$($part.Name)" 'unknown key; a program has "stdout", "stderr", "exitCode", "delayMs"' }
            }
        }
        $programs[(Get-CommandLineKey $member.Name)] = $answer
    }
    return $programs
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
