@{
    RootModule = 'VelmarFakeWindows.psm1'
    ModuleVersion = '1.0.0'
    GUID = '6f0d3c52-8c1e-4a57-9b7e-2f4d1a9c3e10'
    Description = 'A fake Windows answering the Velmar collector script from one machine file.'
    PowerShellVersion = '7.0'
    # Listed by name so that a fresh runspace finds Get-CimInstance here without loading first.
    FunctionsToExport = @(
        'Get-CimInstance',
        'Get-ItemProperty', 'Get-ItemPropertyValue', 'Test-Path', 'Get-Item', 'Get-ChildItem', 'Get-Content', 'Join-Path', 'Split-Path',
        'Get-Command', 'Get-Process', 'Confirm-SecureBootUEFI', 'Get-MpComputerStatus', 'Get-TimeZone',
        'Test-ProcessElevated', 'Start-HiddenProcess', 'Get-ProcessStartTime', 'Get-OsVersion', 'Get-PowerShellVersion', 'ConvertFrom-DmtfDateTime',
        'Get-LocalMachineSubKeyNames', 'Get-LocalMachineValue', 'Send-EchoProbe', 'Test-TcpProbe', 'Test-DnsProbe',
        'Get-SystemFolderPath', 'Get-LocalNow', 'Get-FakeMachine')
    CmdletsToExport = @()
    VariablesToExport = @()
    AliasesToExport = @()
}
