#region CIM batch
# Every management class the sections need, fetched once; list variables may hold null entries.
$cimTimer = Start-Timer
$osInfo = Get-CimOne -Class 'Win32_OperatingSystem'
$csInfo = Get-CimOne -Class 'Win32_ComputerSystem'
$biosInfo = Get-CimOne -Class 'Win32_BIOS'
$boardInfo = Get-CimOne -Class 'Win32_BaseBoard'
$cpuList = @(Get-CimSafe -Class 'Win32_Processor')
$memModulesRaw = @(Get-CimSafe -Class 'Win32_PhysicalMemory')
$videoList = @(Get-CimSafe -Class 'Win32_VideoController')
$logicalDisksRaw = @(Get-CimSafe -Class 'Win32_LogicalDisk')
$diskDrivesRaw = @(Get-CimSafe -Class 'Win32_DiskDrive')
$netAdaptersRaw = @(Get-CimSafe -Class 'Win32_NetworkAdapter' -Filter 'PhysicalAdapter=True')
$netConfigsRaw = @(Get-CimSafe -Class 'Win32_NetworkAdapterConfiguration' -Filter 'IPEnabled=True')
Stop-Timer 'cim' $cimTimer
#endregion
