# The module's C# (MachineFile.cs, the stand-in types CpuFeat.cs and DispApi.cs). Compiling costs a
# second or more per process, so each file is compiled once into the user's cache
# ($XDG_CACHE_HOME or ~/.cache, then velmar/fake-windows), named by a hash of its source and of
# this PowerShell, and later processes load the compiled file.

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
    $stamp = [System.IO.File]::ReadAllText($Source) + "`n" + $PSVersionTable.PSVersion + "`n" + [Environment]::Version
    $hash = [System.Security.Cryptography.SHA256]::HashData([System.Text.Encoding]::UTF8.GetBytes($stamp))
    return [System.IO.Path]::Combine($base, 'velmar', 'fake-windows', $Name + '-' + [Convert]::ToHexString($hash, 0, 8).ToLowerInvariant() + '.dll')
}

# Test processes start side by side: each compiles into a file of its own and renames it into
# place, so a reader never sees half a file.
function Write-CompiledType {
    param([string]$Source, [string]$Compiled)
    $folder = [System.IO.Path]::GetDirectoryName($Compiled)
    [void][System.IO.Directory]::CreateDirectory($folder)
    $partial = [System.IO.Path]::Combine($folder, [System.IO.Path]::GetFileNameWithoutExtension($Compiled) + '-' + [guid]::NewGuid().ToString('N') + '.dll')
    try {
        Add-Type -Path $Source -OutputAssembly $partial -OutputType Library -ErrorAction Stop
        [System.IO.File]::Move($partial, $Compiled, $true)
    } finally {
        [System.IO.File]::Delete($partial)
    }
}

# Loads the type TypeName (default Name) from Name.cs beside this file.
function Import-CompiledType {
    param([string]$Name, [string]$TypeName = $Name)
    if ($null -ne ($TypeName -as [type])) {
        return
    }
    $source = [System.IO.Path]::Combine($PSScriptRoot, "$Name.cs")
    $compiled = Get-CompiledTypePath $Name $source
    if ($null -ne $compiled) {
        try {
            if (-not [System.IO.File]::Exists($compiled)) {
                Write-CompiledType $source $compiled
            }
            [void][System.Reflection.Assembly]::LoadFrom($compiled)
            return
        } catch {
            # A damaged file is compiled anew once; past that (a full disk, an unwritable
            # folder) the type is compiled in memory below.
            try {
                Write-CompiledType $source $compiled
                [void][System.Reflection.Assembly]::LoadFrom($compiled)
                return
            } catch {
                Write-Verbose "fake-windows: no compiled $Name in the cache: $($_.Exception.Message)"
            }
        }
    }
    if ($null -eq ($TypeName -as [type])) {
        Add-Type -Path $source
    }
}
