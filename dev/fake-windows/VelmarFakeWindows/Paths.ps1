# The registry (HKLM:, HKCU:) and files under drive letters, answered from the machine's
# "registry" and "files" tables by the usual item cmdlets; every other path goes to the real
# cmdlet unchanged. The answers are compiled (Paths.cs); these functions keep each cmdlet's
# parameters.

function Test-WildcardPath {
    param([string]$Path)
    return [System.Management.Automation.WildcardPattern]::ContainsWildcardCharacters($Path)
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
        $literal = $PSBoundParameters.ContainsKey('LiteralPath')
        $paths = @($Path)
        if ($literal) { $paths = @($LiteralPath) }
        foreach ($one in $paths) {
            if (-not [VelmarFakeWindows.PathItems]::IsWindowsPath($one)) {
                Invoke-RealCmdlet 'Get-ItemProperty' $PSBoundParameters $one $literal
                continue
            }
            $answers = Invoke-CompiledRead { [VelmarFakeWindows.PathItems]::GetItemProperty((Get-FakeMachine), $one, $literal, $Name) }
            foreach ($answer in $answers) {
                if ($answer -is [System.Management.Automation.ErrorRecord]) {
                    $PSCmdlet.WriteError($answer)
                } else {
                    $answer
                }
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
        $literal = $PSBoundParameters.ContainsKey('LiteralPath')
        $paths = @($Path)
        if ($literal) { $paths = @($LiteralPath) }
        foreach ($one in $paths) {
            if (-not [VelmarFakeWindows.PathItems]::IsWindowsPath($one)) {
                Invoke-RealCmdlet 'Get-ItemPropertyValue' $PSBoundParameters $one $literal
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
        # The cmdlet's own enumeration would need its assembly loaded, which the module avoids.
        [ValidateSet('Any', 'Container', 'Leaf')]
        [string]$PathType = 'Any',
        [switch]$IsValid,
        [string]$Filter,
        [string[]]$Include,
        [string[]]$Exclude,
        [datetime]$OlderThan,
        [datetime]$NewerThan
    )
    process {
        $literal = $PSBoundParameters.ContainsKey('LiteralPath')
        $paths = @($Path)
        if ($literal) { $paths = @($LiteralPath) }
        foreach ($one in $paths) {
            if ([string]::IsNullOrEmpty($one) -or -not [VelmarFakeWindows.PathItems]::IsWindowsPath($one)) {
                Invoke-RealCmdlet 'Test-Path' $PSBoundParameters $one $literal
                continue
            }
            if ($IsValid) {
                $true
                continue
            }
            Invoke-CompiledRead { [VelmarFakeWindows.PathItems]::TestPath((Get-FakeMachine), $one, $literal, [string]$PathType) }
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
        $literal = $PSBoundParameters.ContainsKey('LiteralPath')
        $paths = @($Path)
        if ($literal) { $paths = @($LiteralPath) }
        foreach ($one in $paths) {
            if (-not [VelmarFakeWindows.PathItems]::IsWindowsPath($one)) {
                Invoke-RealCmdlet 'Get-Item' $PSBoundParameters $one $literal
                continue
            }
            Invoke-CompiledRead { [VelmarFakeWindows.PathItems]::GetItem($PSCmdlet, (Get-FakeMachine), $one, $literal) }
        }
    }
}

# A file's "text" from the machine file: whole with -Raw, else as lines (the encoding is the
# caller's business: the text is what the file holds once decoded).
function Get-Content {
    [CmdletBinding(DefaultParameterSetName = 'Path')]
    param(
        [Parameter(Position = 0, ParameterSetName = 'Path', Mandatory = $true, ValueFromPipelineByPropertyName = $true)]
        [string[]]$Path,
        [Parameter(ParameterSetName = 'LiteralPath', Mandatory = $true, ValueFromPipelineByPropertyName = $true)]
        [Alias('PSPath', 'LP')]
        [string[]]$LiteralPath,
        [switch]$Raw,
        $Encoding,
        [long]$TotalCount = -1,
        [int]$Tail = -1,
        [long]$ReadCount = 1,
        [string]$Delimiter,
        [switch]$AsByteStream
    )
    process {
        $literal = $PSBoundParameters.ContainsKey('LiteralPath')
        $paths = @($Path)
        if ($literal) { $paths = @($LiteralPath) }
        foreach ($one in $paths) {
            if (-not [VelmarFakeWindows.PathItems]::IsWindowsPath($one)) {
                Invoke-RealCmdlet 'Get-Content' $PSBoundParameters $one $literal
                continue
            }
            $text = Invoke-CompiledRead { [VelmarFakeWindows.PathItems]::GetContent($PSCmdlet, (Get-FakeMachine), $one) }
            if ($null -eq $text) {
                continue
            }
            if ($Raw) {
                $text
            } else {
                Split-OutputLines $text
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
        $literal = $PSBoundParameters.ContainsKey('LiteralPath')
        $paths = @($Path)
        if ($literal) { $paths = @($LiteralPath) }
        if ($paths.Count -eq 0 -or $null -eq $paths[0]) {
            Microsoft.PowerShell.Management\Get-ChildItem @PSBoundParameters
            return
        }
        foreach ($one in $paths) {
            if (-not [VelmarFakeWindows.PathItems]::IsWindowsPath($one)) {
                Invoke-RealCmdlet 'Get-ChildItem' $PSBoundParameters $one $literal
                continue
            }
            Invoke-CompiledRead {
                [VelmarFakeWindows.PathItems]::GetChildItem($PSCmdlet, (Get-FakeMachine), $one, $literal, [bool]$Recurse, [bool]$Directory, [bool]$File,
                    $Filter, $Include, $Exclude, [bool]$Name)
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
            if (-not [VelmarFakeWindows.PathItems]::IsWindowsPath($one)) {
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
            if (-not [VelmarFakeWindows.PathItems]::IsWindowsPath($one)) {
                Microsoft.PowerShell.Management\Split-Path @PSBoundParameters
                return
            }
            $text = $one.Replace('/', '\')
            $name = [VelmarFakeWindows.MachineFile]::WindowsLeaf($text)
            $dot = $name.LastIndexOf('.')
            if ($IsAbsolute) { $true }
            elseif ($Leaf) { $name }
            elseif ($LeafBase) { if ($dot -gt 0) { $name.Substring(0, $dot) } else { $name } }
            elseif ($Extension) { if ($dot -ge 0) { $name.Substring($dot) } else { '' } }
            elseif ($Qualifier) { $text.Substring(0, $text.IndexOf(':') + 1) }
            elseif ($NoQualifier) { $text.Substring($text.IndexOf(':') + 1) }
            else {
                $up = [VelmarFakeWindows.MachineFile]::WindowsParent($text)
                if ($null -eq $up -or $up -eq $text) { '' } else { $up }
            }
        }
    }
}
