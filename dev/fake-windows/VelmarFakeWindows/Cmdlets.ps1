# Cmdlets that exist only on Windows or answer differently there, from the machine's "cmdlets"
# table (name -> what it returns, or {"throws": "message"}); a Windows-only cmdlet the table
# lacks is not there. Get-Command finds programs from the "commands" table.

$script:WindowsOnlyCmdlets = @('Confirm-SecureBootUEFI', 'Get-MpComputerStatus', 'Get-TimeZone', 'Get-Process')

function New-NotRecognizedError {
    param([string]$Name)
    $exception = New-Object System.Management.Automation.CommandNotFoundException("The term '$Name' is not recognized as the name of a cmdlet, function, script file, or operable program.")
    return New-Object System.Management.Automation.ErrorRecord($exception, 'CommandNotFoundException', [System.Management.Automation.ErrorCategory]::ObjectNotFound, $Name)
}

function ConvertTo-CmdletValue {
    param($Value)
    if ($Value -is [System.Management.Automation.PSCustomObject]) {
        return ConvertTo-FakeInstance $Value 'System.Management.Automation.PSCustomObject'
    }
    return ConvertTo-FakeDate $Value
}

# What the recorded cmdlet gives: each element of a list in turn; a {"throws"} entry raises; an
# entry with "delayMs" answers (with its other keys) only after that many milliseconds.
function Invoke-RecordedCmdlet {
    param([string]$Name, $Cmdlet)
    $machine = Get-FakeMachine
    if (-not $machine.Cmdlets.ContainsKey($Name)) {
        $Cmdlet.ThrowTerminatingError((New-NotRecognizedError $Name))
    }
    $value = $machine.Cmdlets[$Name]
    if ($value -is [System.Management.Automation.PSCustomObject] -and $null -ne $value.PSObject.Properties['delayMs']) {
        Start-Sleep -Milliseconds ([int]$value.delayMs)
        $value = $value | Select-Object -Property * -ExcludeProperty 'delayMs'
    }
    if ($value -is [System.Management.Automation.PSCustomObject] -and $null -ne $value.PSObject.Properties['throws']) {
        $exception = New-Object System.InvalidOperationException([string]$value.throws)
        $Cmdlet.ThrowTerminatingError((New-Object System.Management.Automation.ErrorRecord($exception, $Name, [System.Management.Automation.ErrorCategory]::NotSpecified, $null)))
    }
    if ($value -is [array]) {
        foreach ($item in $value) {
            ConvertTo-CmdletValue $item
        }
        return
    }
    ConvertTo-CmdletValue $value
}

function Confirm-SecureBootUEFI {
    [CmdletBinding()]
    param()
    Invoke-RecordedCmdlet 'Confirm-SecureBootUEFI' $PSCmdlet
}

function Get-MpComputerStatus {
    [CmdletBinding()]
    param()
    Invoke-RecordedCmdlet 'Get-MpComputerStatus' $PSCmdlet
}

function Get-TimeZone {
    [CmdletBinding()]
    param(
        [Parameter(Position = 0)]
        [string[]]$Name,
        [string[]]$Id,
        [switch]$ListAvailable
    )
    Invoke-RecordedCmdlet 'Get-TimeZone' $PSCmdlet
}

# The recorded processes ({"ProcessName": ...} each), filtered by -Name like the real one.
function Get-Process {
    [CmdletBinding()]
    param(
        [Parameter(Position = 0, ValueFromPipelineByPropertyName = $true)]
        [Alias('ProcessName')]
        [string[]]$Name,
        [int[]]$Id
    )
    $all = @(Invoke-RecordedCmdlet 'Get-Process' $PSCmdlet)
    foreach ($process in $all) {
        if ($null -eq $process.PSObject.Properties['Name'] -and $null -ne $process.PSObject.Properties['ProcessName']) {
            $process | Add-Member -NotePropertyName Name -NotePropertyValue $process.ProcessName
        }
    }
    if ($null -eq $Name) {
        return $all
    }
    foreach ($pattern in $Name) {
        $found = @($all | Where-Object { $_.ProcessName -like $pattern })
        if ($found.Count -eq 0 -and -not (Test-WildcardPath $pattern)) {
            $exception = New-Object System.InvalidOperationException("Cannot find a process with the name `"$pattern`". Verify the process name and call the cmdlet again.")
            $PSCmdlet.WriteError((New-Object System.Management.Automation.ErrorRecord($exception, 'NoProcessFoundForGivenName', [System.Management.Automation.ErrorCategory]::ObjectNotFound, $pattern)))
        }
        $found
    }
}

# The PATH the runner gives an elevated PowerShell: the system directory alone.
function Test-SystemPathProgram {
    param([string]$Path)
    $system = [string](Get-SystemFolderPath 'System')
    if ($system.Length -eq 0) {
        return $false
    }
    $system = $system.TrimEnd('\')
    $folder = [VelmarFakeWindows.MachineFile]::WindowsParent($Path)
    return [string]::Equals($folder, $system, [System.StringComparison]::OrdinalIgnoreCase)
}

# PowerShell's own commands as usual; programs only as the machine's "commands" table has them
# (name -> full path), never from the PATH of this machine. Elevated ("admin"), only those in
# the system directory: the runner gives that PowerShell no other PATH.
function Get-Command {
    [CmdletBinding(DefaultParameterSetName = 'AllCommandSet')]
    param(
        [Parameter(Position = 0, ValueFromPipeline = $true, ValueFromPipelineByPropertyName = $true)]
        [string[]]$Name,
        [System.Management.Automation.CommandTypes]$CommandType = 'All',
        [string[]]$Module,
        [switch]$ListImported,
        [switch]$All,
        [int]$TotalCount = -1,
        [string[]]$ParameterName,
        [switch]$Syntax
    )
    process {
        if ($null -eq $Name) {
            Microsoft.PowerShell.Core\Get-Command @PSBoundParameters
            return
        }
        $machine = Get-FakeMachine
        foreach ($one in $Name) {
            $ownTypes = $CommandType -band (-bnot [System.Management.Automation.CommandTypes]::Application) -band (-bnot [System.Management.Automation.CommandTypes]::ExternalScript)
            if ($ownTypes -ne 0 -and $one -notmatch '\.(exe|com|cmd|bat)$') {
                $own = @(Microsoft.PowerShell.Core\Get-Command -Name $one -CommandType $ownTypes -ErrorAction SilentlyContinue)
                if ($own.Count -gt 0) {
                    $own
                    continue
                }
            }
            $path = $null
            if (($CommandType -band [System.Management.Automation.CommandTypes]::Application) -ne 0) {
                $path = $machine.Commands[$one.ToLowerInvariant()]
                if ($null -eq $path -and $one -notmatch '\.\w+$') {
                    $path = $machine.Commands[($one + '.exe').ToLowerInvariant()]
                }
            }
            if ($null -ne $path -and $machine.Admin -and -not (Test-SystemPathProgram $path)) {
                $path = $null
            }
            if ($null -eq $path) {
                $PSCmdlet.WriteError((New-NotRecognizedError $one))
                continue
            }
            $leaf = Get-WindowsLeaf $path
            $found = [pscustomobject]@{
                Name = $leaf
                CommandType = [System.Management.Automation.CommandTypes]::Application
                Source = $path
                Path = $path
                Definition = $path
                Extension = [System.IO.Path]::GetExtension($leaf)
                Version = $null
            }
            $found.PSObject.TypeNames.Insert(0, 'System.Management.Automation.ApplicationInfo')
            $found
        }
    }
}

# Cmdlets the machine file names beyond the known ones (for example "Add-Type" with
# {"throws": ...} to make compiling fail) become global functions answering from the table.
function Register-RecordedCmdlets {
    $machine = Get-FakeMachine
    foreach ($name in @($machine.Cmdlets.Keys)) {
        if ($script:WindowsOnlyCmdlets -contains $name) {
            continue
        }
        $body = $script:ModuleState.NewBoundScriptBlock([scriptblock]::Create("[CmdletBinding()] param([Parameter(ValueFromRemainingArguments = `$true)] `$Rest) Invoke-RecordedCmdlet '$name' `$PSCmdlet"))
        Set-GlobalFunction $name $body
    }
}
