# The registry (HKLM:, HKCU:) and files under drive letters, answered from the machine's
# "registry" and "files" tables by the usual item cmdlets; every other path goes to the real
# cmdlet unchanged.

function Test-WindowsPath {
    param([string]$Path)
    return ($null -ne (ConvertTo-RegistryPath $Path)) -or ($null -ne (ConvertTo-FilePath $Path))
}

function Get-ProviderPath {
    param([string]$Path)
    if ($Path.StartsWith('HKLM:')) {
        return 'Microsoft.PowerShell.Core\Registry::HKEY_LOCAL_MACHINE' + $Path.Substring(5).TrimEnd('\')
    }
    if ($Path.StartsWith('HKCU:')) {
        return 'Microsoft.PowerShell.Core\Registry::HKEY_CURRENT_USER' + $Path.Substring(5).TrimEnd('\')
    }
    return 'Microsoft.PowerShell.Core\FileSystem::' + $Path
}

# The machine's entry for a path (registry key, file or folder), or null.
function Find-PathEntry {
    param([string]$Path)
    $machine = Get-FakeMachine
    $key = ConvertTo-RegistryPath $Path
    if ($null -ne $key) {
        return $machine.Registry[$key.ToLowerInvariant()]
    }
    $file = ConvertTo-FilePath $Path
    if ($null -ne $file) {
        return $machine.Files[$file.ToLowerInvariant()]
    }
    return $null
}

function Test-WildcardPath {
    param([string]$Path)
    return [System.Management.Automation.WildcardPattern]::ContainsWildcardCharacters($Path)
}

# The entries a path names: one for a plain path, the matching children for a wildcard in the
# last step ('...\Uninstall\*').
function Resolve-PathEntries {
    param([string]$Path, [bool]$Literal)
    if ($Literal -or -not (Test-WildcardPath $Path)) {
        $entry = Find-PathEntry $Path
        if ($null -eq $entry) {
            return @()
        }
        return @($entry)
    }
    $parentPath = Get-WindowsParent $Path
    $pattern = Get-WindowsLeaf $Path
    if ($null -eq $parentPath -or (Test-WildcardPath $parentPath)) {
        throw "fake-windows: wildcards only in the last step of a path: $Path"
    }
    $parent = Find-PathEntry $parentPath
    if ($null -eq $parent) {
        return @()
    }
    $found = foreach ($name in $parent.Children) {
        if ($name -like $pattern) {
            Find-PathEntry ($parent.Path.TrimEnd('\') + '\' + $name)
        }
    }
    return @($found)
}

function New-NotFoundError {
    param([string]$Path)
    $exception = New-Object System.Management.Automation.ItemNotFoundException("Cannot find path '$Path' because it does not exist.")
    return New-Object System.Management.Automation.ErrorRecord($exception, 'PathNotFound', [System.Management.Automation.ErrorCategory]::ObjectNotFound, $Path)
}

function Add-ItemNotes {
    param($Object, $Entry)
    $parent = Get-WindowsParent $Entry.Path
    $Object | Add-Member -NotePropertyName PSPath -NotePropertyValue (Get-ProviderPath $Entry.Path)
    if ($null -ne $parent) {
        $Object | Add-Member -NotePropertyName PSParentPath -NotePropertyValue (Get-ProviderPath $parent)
    }
    $Object | Add-Member -NotePropertyName PSChildName -NotePropertyValue (Get-WindowsLeaf $Entry.Path)
}

function New-RegistryValues {
    param($Entry, [string[]]$Names)
    $values = [ordered]@{}
    foreach ($name in $Entry.Values.Keys) {
        if ($null -eq $Names -or ($Names | Where-Object { $name -like $_ })) {
            $values[$name] = $Entry.Values[$name]
        }
    }
    $object = [pscustomobject]$values
    Add-ItemNotes $object $Entry
    $object | Add-Member -NotePropertyName PSDrive -NotePropertyValue $Entry.Path.Substring(0, 4)
    $object | Add-Member -NotePropertyName PSProvider -NotePropertyValue 'Microsoft.PowerShell.Core\Registry'
    return $object
}

# A registry key as Get-Item and Get-ChildItem give it, with RegistryKey's reading methods.
function New-RegistryKeyItem {
    param($Entry)
    $hive = if ($Entry.Path.StartsWith('HKLM')) { 'HKEY_LOCAL_MACHINE' } else { 'HKEY_CURRENT_USER' }
    $name = $hive + $Entry.Path.Substring(5).TrimEnd('\')
    $object = [pscustomobject]@{
        Name = $name
        Property = [string[]]@($Entry.Values.Keys)
        SubKeyCount = $Entry.Children.Count
        ValueCount = $Entry.Values.Count
        PSIsContainer = $true
    }
    Add-ItemNotes $object $Entry
    $object.PSObject.TypeNames.Insert(0, 'Microsoft.Win32.RegistryKey')
    $values = $Entry.Values
    $children = $Entry.Children
    $object | Add-Member -MemberType ScriptMethod -Name GetValue -Value ({
            param($ValueName, $Default)
            if ($values.Contains([string]$ValueName)) { return $values[[string]$ValueName] }
            return $Default
        }.GetNewClosure())
    $object | Add-Member -MemberType ScriptMethod -Name GetValueNames -Value ({ return , [string[]]@($values.Keys) }.GetNewClosure())
    $object | Add-Member -MemberType ScriptMethod -Name GetSubKeyNames -Value ({ return , [string[]]@($children) }.GetNewClosure())
    $object | Add-Member -MemberType ScriptMethod -Name Close -Value { }
    $object | Add-Member -MemberType ScriptMethod -Name Dispose -Value { }
    $object | Add-Member -MemberType ScriptMethod -Name ToString -Value ({ return $name }.GetNewClosure()) -Force
    return $object
}

function ConvertTo-FileVersionInfo {
    param($Entry)
    $parts = @(0, 0, 0, 0)
    $productParts = @(0, 0, 0, 0)
    $numbers = [regex]::Matches([string]$Entry.Version, '\d+')
    for ($i = 0; $i -lt [Math]::Min(4, $numbers.Count); $i++) { $parts[$i] = [int]$numbers[$i].Value }
    $numbers = [regex]::Matches([string]$Entry.ProductVersion, '\d+')
    for ($i = 0; $i -lt [Math]::Min(4, $numbers.Count); $i++) { $productParts[$i] = [int]$numbers[$i].Value }
    return [pscustomobject]@{
        FileName = $Entry.Path
        FileVersion = $Entry.Version
        ProductVersion = $Entry.ProductVersion
        FileMajorPart = $parts[0]; FileMinorPart = $parts[1]; FileBuildPart = $parts[2]; FilePrivatePart = $parts[3]
        ProductMajorPart = $productParts[0]; ProductMinorPart = $productParts[1]; ProductBuildPart = $productParts[2]; ProductPrivatePart = $productParts[3]
    }
}

# A file or folder as Get-Item and Get-ChildItem give it (the members the script may read).
function New-FileItem {
    param($Entry)
    $leaf = Get-WindowsLeaf $Entry.Path
    $dot = $leaf.LastIndexOf('.')
    $object = [pscustomobject]@{
        Name = $leaf
        FullName = $Entry.Path
        BaseName = if ($dot -gt 0 -and -not $Entry.Folder) { $leaf.Substring(0, $dot) } else { $leaf }
        Extension = if ($dot -ge 0 -and -not $Entry.Folder) { $leaf.Substring($dot) } else { '' }
        DirectoryName = Get-WindowsParent $Entry.Path
        PSIsContainer = [bool]$Entry.Folder
        Exists = $true
        Length = if ($Entry.Folder) { $null } else { [long]$Entry.Length }
        LastWriteTime = [datetime]'2024-01-01'
        VersionInfo = if ($Entry.Folder) { $null } else { ConvertTo-FileVersionInfo $Entry }
    }
    Add-ItemNotes $object $Entry
    $object.PSObject.TypeNames.Insert(0, $(if ($Entry.Folder) { 'System.IO.DirectoryInfo' } else { 'System.IO.FileInfo' }))
    $full = $Entry.Path
    $object | Add-Member -MemberType ScriptMethod -Name ToString -Value ({ return $full }.GetNewClosure()) -Force
    return $object
}

function New-PathItem {
    param($Entry)
    if ($Entry.PSObject.Properties['Values']) {
        return New-RegistryKeyItem $Entry
    }
    return New-FileItem $Entry
}

# The paths a call names, from -Path or -LiteralPath, and whether they are literal.
function Get-CallPaths {
    param($Bound)
    if ($Bound.ContainsKey('LiteralPath')) {
        return [pscustomobject]@{ Paths = @($Bound['LiteralPath']); Literal = $true }
    }
    return [pscustomobject]@{ Paths = @($Bound['Path']); Literal = $false }
}

function Invoke-RealCmdlet {
    param([string]$Name, $Bound, [string]$Path, [bool]$Literal)
    $arguments = @{} + $Bound
    if ($null -ne $Path) {
        [void]$arguments.Remove('Path')
        [void]$arguments.Remove('LiteralPath')
        if ($Literal) { $arguments['LiteralPath'] = $Path } else { $arguments['Path'] = $Path }
    }
    & "Microsoft.PowerShell.Management\$Name" @arguments
}

function Get-ItemProperty {
    [CmdletBinding(DefaultParameterSetName = 'Path')]
    param(
        [Parameter(Position = 0, ParameterSetName = 'Path', Mandatory = $true, ValueFromPipeline = $true, ValueFromPipelineByPropertyName = $true)]
        [string[]]$Path,
        [Parameter(ParameterSetName = 'LiteralPath', Mandatory = $true, ValueFromPipelineByPropertyName = $true)]
        [Alias('PSPath', 'LP')]
        [string[]]$LiteralPath,
        [Parameter(Position = 1)]
        [Alias('PSProperty')]
        [string[]]$Name,
        [string]$Filter,
        [string[]]$Include,
        [string[]]$Exclude
    )
    process {
        $call = Get-CallPaths $PSBoundParameters
        foreach ($one in $call.Paths) {
            if (-not (Test-WindowsPath $one)) {
                Invoke-RealCmdlet 'Get-ItemProperty' $PSBoundParameters $one $call.Literal
                continue
            }
            $entries = @(Resolve-PathEntries $one $call.Literal)
            if ($entries.Count -eq 0 -and ($call.Literal -or -not (Test-WildcardPath $one))) {
                $PSCmdlet.WriteError((New-NotFoundError $one))
                continue
            }
            foreach ($entry in $entries) {
                if (-not $entry.PSObject.Properties['Values']) {
                    continue
                }
                if ($null -ne $Name) {
                    $missing = @($Name | Where-Object { -not (Test-WildcardPath $_) -and -not $entry.Values.Contains($_) })
                    if ($missing.Count -gt 0) {
                        $exception = New-Object System.Management.Automation.PSArgumentException("Property $($missing[0]) does not exist at path $(Get-ProviderPath $entry.Path).")
                        $PSCmdlet.WriteError((New-Object System.Management.Automation.ErrorRecord($exception, 'System.Management.Automation.PSArgumentException', [System.Management.Automation.ErrorCategory]::InvalidArgument, $missing[0])))
                        continue
                    }
                } elseif ($entry.Values.Count -eq 0) {
                    continue
                }
                New-RegistryValues $entry $Name
            }
        }
    }
}

function Get-ItemPropertyValue {
    [CmdletBinding(DefaultParameterSetName = 'Path')]
    param(
        [Parameter(Position = 0, ParameterSetName = 'Path', ValueFromPipelineByPropertyName = $true)]
        [string[]]$Path,
        [Parameter(ParameterSetName = 'LiteralPath', Mandatory = $true, ValueFromPipelineByPropertyName = $true)]
        [Alias('PSPath', 'LP')]
        [string[]]$LiteralPath,
        [Parameter(Position = 1, Mandatory = $true)]
        [Alias('PSProperty')]
        [string[]]$Name
    )
    process {
        $call = Get-CallPaths $PSBoundParameters
        foreach ($one in $call.Paths) {
            if (-not (Test-WindowsPath $one)) {
                Invoke-RealCmdlet 'Get-ItemPropertyValue' $PSBoundParameters $one $call.Literal
                continue
            }
            $item = Get-ItemProperty -LiteralPath $one -Name $Name -ErrorAction Stop
            foreach ($each in $Name) {
                $item.$each
            }
        }
    }
}

function Test-Path {
    [CmdletBinding(DefaultParameterSetName = 'Path')]
    param(
        [Parameter(Position = 0, ParameterSetName = 'Path', Mandatory = $true, ValueFromPipeline = $true, ValueFromPipelineByPropertyName = $true)]
        [AllowEmptyString()]
        [AllowNull()]
        [string[]]$Path,
        [Parameter(ParameterSetName = 'LiteralPath', Mandatory = $true, ValueFromPipelineByPropertyName = $true)]
        [Alias('PSPath', 'LP')]
        [AllowEmptyString()]
        [AllowNull()]
        [string[]]$LiteralPath,
        [Microsoft.PowerShell.Commands.TestPathType]$PathType = 'Any',
        [switch]$IsValid,
        [string]$Filter,
        [string[]]$Include,
        [string[]]$Exclude,
        [datetime]$OlderThan,
        [datetime]$NewerThan
    )
    process {
        $call = Get-CallPaths $PSBoundParameters
        foreach ($one in $call.Paths) {
            if ([string]::IsNullOrEmpty($one) -or -not (Test-WindowsPath $one)) {
                Invoke-RealCmdlet 'Test-Path' $PSBoundParameters $one $call.Literal
                continue
            }
            if ($IsValid) {
                $true
                continue
            }
            $entries = @(Resolve-PathEntries $one $call.Literal)
            $kinds = @($entries | Where-Object {
                    $container = $_.PSObject.Properties['Values'] -or $_.Folder
                    $PathType -eq 'Any' -or ($PathType -eq 'Container' -and $container) -or ($PathType -eq 'Leaf' -and -not $container)
                })
            $kinds.Count -gt 0
        }
    }
}

function Get-Item {
    [CmdletBinding(DefaultParameterSetName = 'Path')]
    param(
        [Parameter(Position = 0, ParameterSetName = 'Path', Mandatory = $true, ValueFromPipeline = $true, ValueFromPipelineByPropertyName = $true)]
        [string[]]$Path,
        [Parameter(ParameterSetName = 'LiteralPath', Mandatory = $true, ValueFromPipelineByPropertyName = $true)]
        [Alias('PSPath', 'LP')]
        [string[]]$LiteralPath,
        [string]$Filter,
        [string[]]$Include,
        [string[]]$Exclude,
        [switch]$Force,
        [string[]]$Stream
    )
    process {
        $call = Get-CallPaths $PSBoundParameters
        foreach ($one in $call.Paths) {
            if (-not (Test-WindowsPath $one)) {
                Invoke-RealCmdlet 'Get-Item' $PSBoundParameters $one $call.Literal
                continue
            }
            $entries = @(Resolve-PathEntries $one $call.Literal)
            if ($entries.Count -eq 0) {
                $PSCmdlet.WriteError((New-NotFoundError $one))
                continue
            }
            foreach ($entry in $entries) {
                New-PathItem $entry
            }
        }
    }
}

function Get-ChildItem {
    [CmdletBinding(DefaultParameterSetName = 'Items')]
    param(
        [Parameter(Position = 0, ParameterSetName = 'Items', ValueFromPipeline = $true, ValueFromPipelineByPropertyName = $true)]
        [string[]]$Path,
        [Parameter(ParameterSetName = 'LiteralItems', Mandatory = $true, ValueFromPipelineByPropertyName = $true)]
        [Alias('PSPath', 'LP')]
        [string[]]$LiteralPath,
        [Parameter(Position = 1)]
        [string]$Filter,
        [string[]]$Include,
        [string[]]$Exclude,
        [switch]$Recurse,
        [uint32]$Depth,
        [switch]$Force,
        [switch]$Name,
        [switch]$Directory,
        [switch]$File,
        [switch]$Hidden,
        [switch]$ReadOnly,
        [switch]$System,
        [System.Management.Automation.FlagsExpression[System.IO.FileAttributes]]$Attributes,
        [switch]$FollowSymlink
    )
    process {
        $call = Get-CallPaths $PSBoundParameters
        if ($null -eq $call.Paths -or $call.Paths.Count -eq 0 -or $null -eq $call.Paths[0]) {
            Microsoft.PowerShell.Management\Get-ChildItem @PSBoundParameters
            return
        }
        foreach ($one in $call.Paths) {
            if (-not (Test-WindowsPath $one)) {
                Invoke-RealCmdlet 'Get-ChildItem' $PSBoundParameters $one $call.Literal
                continue
            }
            $entries = @(Resolve-PathEntries $one $call.Literal)
            if ($entries.Count -eq 0) {
                $PSCmdlet.WriteError((New-NotFoundError $one))
                continue
            }
            $wildcard = -not $call.Literal -and (Test-WildcardPath $one)
            $queue = New-Object System.Collections.Generic.List[object]
            foreach ($entry in $entries) {
                $isContainer = $entry.PSObject.Properties['Values'] -or $entry.Folder
                if ($wildcard -or -not $isContainer) {
                    $queue.Add($entry)
                } else {
                    foreach ($child in $entry.Children) {
                        $queue.Add((Find-PathEntry ($entry.Path.TrimEnd('\') + '\' + $child)))
                    }
                }
            }
            for ($i = 0; $i -lt $queue.Count; $i++) {
                $entry = $queue[$i]
                $isContainer = [bool]($entry.PSObject.Properties['Values'] -or $entry.Folder)
                if ($Recurse -and $isContainer) {
                    foreach ($child in $entry.Children) {
                        $queue.Add((Find-PathEntry ($entry.Path.TrimEnd('\') + '\' + $child)))
                    }
                }
                $leaf = Get-WindowsLeaf $entry.Path
                if ($Directory -and -not $isContainer) { continue }
                if ($File -and $isContainer) { continue }
                if ($Filter -and -not ($leaf -like $Filter)) { continue }
                if ($Include -and -not ($Include | Where-Object { $leaf -like $_ })) { continue }
                if ($Exclude -and ($Exclude | Where-Object { $leaf -like $_ })) { continue }
                if ($Name) {
                    $leaf
                } else {
                    New-PathItem $entry
                }
            }
        }
    }
}

# Join-Path and Split-Path by Windows rules for Windows paths (PowerShell 7 here would refuse a
# missing C: drive or use '/').
function Join-Path {
    [CmdletBinding()]
    param(
        [Parameter(Position = 0, Mandatory = $true, ValueFromPipeline = $true, ValueFromPipelineByPropertyName = $true)]
        [Alias('PSPath')]
        [string[]]$Path,
        [Parameter(Position = 1)]
        [AllowNull()]
        [AllowEmptyString()]
        [string]$ChildPath,
        [Parameter(Position = 2, ValueFromRemainingArguments = $true)]
        [string[]]$AdditionalChildPath,
        [switch]$Resolve
    )
    process {
        foreach ($one in $Path) {
            if (-not (Test-WindowsPath $one)) {
                Microsoft.PowerShell.Management\Join-Path @PSBoundParameters
                return
            }
            $joined = $one.Replace('/', '\')
            foreach ($part in @($ChildPath) + @($AdditionalChildPath)) {
                if ([string]::IsNullOrEmpty($part)) { continue }
                $joined = $joined.TrimEnd('\') + '\' + $part.Replace('/', '\').TrimStart('\')
            }
            $joined
        }
    }
}

function Split-Path {
    [CmdletBinding(DefaultParameterSetName = 'ParentSet')]
    param(
        [Parameter(Position = 0, Mandatory = $true, ValueFromPipeline = $true, ValueFromPipelineByPropertyName = $true)]
        [Alias('PSPath')]
        [string[]]$Path,
        [Parameter(ParameterSetName = 'ParentSet')]
        [switch]$Parent,
        [Parameter(ParameterSetName = 'LeafSet')]
        [switch]$Leaf,
        [Parameter(ParameterSetName = 'LeafBaseSet')]
        [switch]$LeafBase,
        [Parameter(ParameterSetName = 'ExtensionSet')]
        [switch]$Extension,
        [Parameter(ParameterSetName = 'QualifierSet')]
        [switch]$Qualifier,
        [Parameter(ParameterSetName = 'NoQualifierSet')]
        [switch]$NoQualifier,
        [switch]$Resolve,
        [switch]$IsAbsolute
    )
    process {
        foreach ($one in $Path) {
            if (-not (Test-WindowsPath $one)) {
                Microsoft.PowerShell.Management\Split-Path @PSBoundParameters
                return
            }
            $text = $one.Replace('/', '\')
            $name = Get-WindowsLeaf $text
            $dot = $name.LastIndexOf('.')
            if ($IsAbsolute) { $true }
            elseif ($Leaf) { $name }
            elseif ($LeafBase) { if ($dot -gt 0) { $name.Substring(0, $dot) } else { $name } }
            elseif ($Extension) { if ($dot -ge 0) { $name.Substring($dot) } else { '' } }
            elseif ($Qualifier) { $text.Substring(0, $text.IndexOf(':') + 1) }
            elseif ($NoQualifier) { $text.Substring($text.IndexOf(':') + 1) }
            else {
                $up = Get-WindowsParent $text
                if ($null -eq $up -or $up -eq $text) { '' } else { $up }
            }
        }
    }
}
