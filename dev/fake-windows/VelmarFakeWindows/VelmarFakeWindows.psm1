# A fake Windows for running the collector script on PowerShell 7: every way the script reaches
# Windows answers from one machine file, named by VELMAR_FAKE_MACHINE. Imported by the launcher
# (dev/fake-windows/powershell) before the script runs, and found on PSModulePath by any fresh
# runspace the script starts.

foreach ($part in @('CompiledTypes', 'Machine', 'Cim', 'Paths', 'Programs', 'Cmdlets', 'Seams')) {
    . ([System.IO.Path]::Combine($PSScriptRoot, "$part.ps1"))
}

if ([string]::IsNullOrWhiteSpace($env:VELMAR_FAKE_MACHINE)) {
    throw 'fake-windows: VELMAR_FAKE_MACHINE names no machine file'
}
Import-CompiledType 'MachineFile' 'VelmarFakeWindows.MachineFile' -With 'Paths'
# Every runspace of this process loads the module: the first reads the file, the others take
# its machine while the file's text is the same.
$script:MachineText = $null
if ([System.IO.File]::Exists($env:VELMAR_FAKE_MACHINE)) {
    $script:MachineText = [System.IO.File]::ReadAllText($env:VELMAR_FAKE_MACHINE)
}
$script:FakeMachine = [VelmarFakeWindows.MachineFile]::Kept($env:VELMAR_FAKE_MACHINE, $script:MachineText)
$script:FreshMachine = $null -eq $script:FakeMachine
if ($script:FreshMachine) {
    $script:FakeMachine = Read-Machine $env:VELMAR_FAKE_MACHINE
    [VelmarFakeWindows.MachineFile]::Keep($env:VELMAR_FAKE_MACHINE, $script:MachineText, $script:FakeMachine)
}

function Get-FakeMachine {
    return $script:FakeMachine
}

# The process's own state (environment, compiled stand-ins) is set by the runspace that read the
# machine; another runspace loading the same machine leaves it alone, as the script may be
# reading it at that moment.
if ($script:FreshMachine) {
    # Each name as written, in capitals and in Windows' own spelling of the well-known ones.
    [VelmarFakeWindows.MachineFile]::SetEnvironment($script:FakeMachine.Env)

    # The compiled helper types: present with the machine's answers, or (key absent) left for the
    # script to compile, when its platform calls then fail as on a machine without them.
    if ($null -ne $script:FakeMachine.CpuFeatures) {
        Import-CompiledType 'CpuFeat'
        [CpuFeat]::Present = $script:FakeMachine.CpuFeatures
    }
    if ($script:FakeMachine.HasDisplays) {
        Import-CompiledType 'DispApi'
        $displays = $script:FakeMachine.Displays
        [DispApi]::Rows.Clear()
        if ($displays -is [System.Management.Automation.PSCustomObject] -and $null -ne $displays.PSObject.Properties['throws']) {
            [DispApi]::Failure = [string]$displays.throws
        } else {
            [DispApi]::Failure = [NullString]::Value
            foreach ($row in @($displays)) {
                if ($row -is [System.Management.Automation.PSCustomObject]) {
                    $row = @($row.deviceName, $row.deviceString, [bool]$row.primary, $row.width, $row.height, $row.refreshHz, $row.monitorName, $row.monitorId)
                }
                [DispApi]::Rows.Add([object[]]@($row))
            }
        }
    }
}

# Set-Item would load the management cmdlets into every runspace that loads this module (the
# Defender query's too, while the script waits for it); the provider itself needs nothing.
function Set-GlobalFunction {
    param([string]$Name, [scriptblock]$Body)
    [void]$ExecutionContext.InvokeProvider.Item.Set([string[]]@("Function:\global:$Name"), $Body, $false, $true)
}

# Functions made at run time are bound to this module so that they reach its helpers.
$script:ModuleState = $ExecutionContext.SessionState.Module
Register-ProgramFunctions
Register-RecordedCmdlets
Register-CachedAddType

Export-ModuleMember -Function @(
    'Get-CimInstance',
    'Get-ItemProperty', 'Get-ItemPropertyValue', 'Test-Path', 'Get-Item', 'Get-ChildItem', 'Get-Content', 'Join-Path', 'Split-Path',
    'Get-Command', 'Get-Process', 'Confirm-SecureBootUEFI', 'Get-MpComputerStatus', 'Get-TimeZone',
    'Test-ProcessElevated', 'Start-HiddenProcess', 'Get-ProcessStartTime', 'Get-OsVersion', 'Get-PowerShellVersion', 'ConvertFrom-DmtfDateTime',
    'Get-LocalMachineSubKeyNames', 'Get-LocalMachineValue', 'Send-EchoProbe', 'Test-TcpProbe', 'Test-DnsProbe',
    'Get-SystemFolderPath', 'Get-LocalNow', 'Get-FakeMachine')
