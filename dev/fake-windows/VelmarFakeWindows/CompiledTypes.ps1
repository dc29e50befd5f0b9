# C# compiled once into the user's cache ($XDG_CACHE_HOME or ~/.cache, then velmar/fake-windows)
# and loaded from there by later processes: compiling costs a second or more per process. Each
# file is named by a hash of its source and of this PowerShell. This holds the module's own C#
# (MachineFile.cs, the stand-in types CpuFeat.cs and DispApi.cs) and the types the script compiles
# itself with Add-Type -TypeDefinition when the machine has no stand-in for them.

# The cached file for a source, or null when there is no home folder for a cache.
function Get-CompiledTypePath {
    param([string]$Name, [string]$Source)
    $base = $env:XDG_CACHE_HOME
    if ([string]::IsNullOrEmpty($base)) {
        if ([string]::IsNullOrEmpty($HOME)) {
            return $null
        }
        $base = [System.IO.Path]::Combine($HOME, '.cache')
    }
    $stamp = $Source + "`n" + $PSVersionTable.PSVersion + "`n" + [Environment]::Version
    $hash = [System.Security.Cryptography.SHA256]::HashData([System.Text.Encoding]::UTF8.GetBytes($stamp))
    return [System.IO.Path]::Combine($base, 'velmar', 'fake-windows', $Name + '-' + [Convert]::ToHexString($hash, 0, 8).ToLowerInvariant() + '.dll')
}

# Test processes start side by side: each compiles into a file of its own and renames it into
# place, so a reader never sees half a file.
function Write-CompiledType {
    param([string]$Source, [string]$Compiled, [string[]]$Files)
    $folder = [System.IO.Path]::GetDirectoryName($Compiled)
    [void][System.IO.Directory]::CreateDirectory($folder)
    $partial = [System.IO.Path]::Combine($folder, [System.IO.Path]::GetFileNameWithoutExtension($Compiled) + '-' + [guid]::NewGuid().ToString('N') + '.dll')
    try {
        if ($Files) {
            Microsoft.PowerShell.Utility\Add-Type -Path $Files -OutputAssembly $partial -OutputType Library -ErrorAction Stop
        } else {
            Microsoft.PowerShell.Utility\Add-Type -TypeDefinition $Source -OutputAssembly $partial -OutputType Library -ErrorAction Stop
        }
        [System.IO.File]::Move($partial, $Compiled, $true)
    } finally {
        [System.IO.File]::Delete($partial)
    }
}

# Loads the compiled source (the text of Files, when given) from the cache, compiling it there
# first when it is missing or damaged; false when no cache can be had (no home folder, a full
# disk, an unwritable folder).
function Import-CachedType {
    param([string]$Name, [string]$Source, [string[]]$Files)
    $compiled = Get-CompiledTypePath $Name $Source
    if ($null -eq $compiled) {
        return $false
    }
    foreach ($attempt in @('as found', 'compiled anew')) {
        try {
            if ($attempt -eq 'compiled anew' -or -not [System.IO.File]::Exists($compiled)) {
                Write-CompiledType $Source $compiled $Files
            }
            [void][System.Reflection.Assembly]::LoadFrom($compiled)
            return $true
        } catch {
            Write-Verbose "fake-windows: $Name from the cache ($attempt): $($_.Exception.Message)"
        }
    }
    return $false
}

# Loads the type TypeName (default Name) from Name.cs beside this file, compiled together with
# the other files named in With.
function Import-CompiledType {
    param([string]$Name, [string]$TypeName = $Name, [string[]]$With = @())
    if ($null -ne ($TypeName -as [type])) {
        return
    }
    $files = foreach ($part in @($Name) + $With) { [System.IO.Path]::Combine($PSScriptRoot, "$part.cs") }
    $source = foreach ($file in $files) { [System.IO.File]::ReadAllText($file) }
    if (-not (Import-CachedType $Name ($source -join "`n") $files)) {
        Microsoft.PowerShell.Utility\Add-Type -Path $files
    }
}

# Add-Type as the script calls it, -TypeDefinition alone: compiled through the cache; any other
# use goes to the cmdlet itself.
function Add-CachedType {
    [CmdletBinding()]
    param(
        [Parameter(Position = 0)]
        [string]$TypeDefinition,
        [string]$Name,
        [string]$Namespace,
        [string]$MemberDefinition,
        [string[]]$UsingNamespace,
        [string[]]$Path,
        [string[]]$LiteralPath,
        [string[]]$AssemblyName,
        [string]$Language,
        [string[]]$ReferencedAssemblies,
        [string]$OutputAssembly,
        [string]$OutputType,
        [switch]$PassThru,
        [switch]$IgnoreWarnings,
        [string[]]$CompilerOptions
    )
    $own = @($PSBoundParameters.Keys | Where-Object { [System.Management.Automation.Cmdlet]::CommonParameters -notcontains $_ })
    if ($own.Count -eq 1 -and $own[0] -eq 'TypeDefinition' -and (Import-CachedType 'Script' $TypeDefinition)) {
        return
    }
    Microsoft.PowerShell.Utility\Add-Type @PSBoundParameters
}

# The script's Add-Type, unless the machine records one of its own ("cmdlets").
function Register-CachedAddType {
    if ((Get-FakeMachine).Cmdlets.ContainsKey('Add-Type')) {
        return
    }
    Set-GlobalFunction 'Add-Type' ${function:Add-CachedType}
}
