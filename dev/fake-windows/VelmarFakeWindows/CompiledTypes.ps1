# The module's C# (MachineFile.cs, the stand-in types CpuFeat.cs and DispApi.cs). Compiling costs a
# second or more per process, so each file is compiled once into the user's cache, named by a
# hash of its source and of this PowerShell, and later processes load the compiled file.

function Get-CompiledTypeFolder {
    $base = $env:XDG_CACHE_HOME
    if ([string]::IsNullOrEmpty($base)) {
        if ([string]::IsNullOrEmpty($HOME)) {
            return $null
        }
        $base = [System.IO.Path]::Combine($HOME, '.cache')
    }
    return [System.IO.Path]::Combine($base, 'velmar', 'fake-windows')
}

# Loads the type TypeName (default Name) from Name.cs beside this file.
function Import-CompiledType {
    param([string]$Name, [string]$TypeName = $Name)
    if ($null -ne ($TypeName -as [type])) {
        return
    }
    $source = [System.IO.Path]::Combine($PSScriptRoot, "$Name.cs")
    try {
        $folder = Get-CompiledTypeFolder
        if ($null -eq $folder) {
            throw 'no cache folder'
        }
        $stamp = [System.IO.File]::ReadAllText($source) + "`n" + $PSVersionTable.PSVersion + "`n" + [Environment]::Version
        $hash = [System.Security.Cryptography.SHA256]::HashData([System.Text.Encoding]::UTF8.GetBytes($stamp))
        $compiled = [System.IO.Path]::Combine($folder, $Name + '-' + [Convert]::ToHexString($hash, 0, 8).ToLowerInvariant() + '.dll')
        if (-not [System.IO.File]::Exists($compiled)) {
            # Test processes start side by side: each writes its own file and renames it into
            # place, so a reader never sees half a file.
            [void][System.IO.Directory]::CreateDirectory($folder)
            $partial = [System.IO.Path]::Combine($folder, "$Name-" + [guid]::NewGuid().ToString('N') + '.dll')
            try {
                Add-Type -Path $source -OutputAssembly $partial -OutputType Library -ErrorAction Stop
                [System.IO.File]::Move($partial, $compiled, $true)
            } finally {
                [System.IO.File]::Delete($partial)
            }
        }
        [void][System.Reflection.Assembly]::LoadFrom($compiled)
    } catch {
        # No cache to be had (no home folder, a full disk, a damaged file): compile in memory.
        if ($null -eq ($TypeName -as [type])) {
            Add-Type -Path $source
        }
    }
}
