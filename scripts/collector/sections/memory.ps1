#region memory helpers
# SMBIOS memory device type codes (SMBIOSMemoryType).
$script:MemoryTypeNames = @{
    18 = 'DDR'
    19 = 'DDR2'
    20 = 'DDR2 FB-DIMM'
    24 = 'DDR3'
    26 = 'DDR4'
    27 = 'LPDDR'
    28 = 'LPDDR2'
    29 = 'LPDDR3'
    30 = 'LPDDR4'
    34 = 'DDR5'
    35 = 'LPDDR5'
}

# Form-factor codes of Win32_PhysicalMemory.
$script:MemoryFormFactorNames = @{
    8 = 'DIMM'
    12 = 'SODIMM'
    13 = 'SRIMM'
    24 = 'FB-DIMM'
}

function Get-DualChannelHint {
    param(
        $Modules
    )
    $list = [System.Collections.Generic.List[object]]::new()
    foreach ($module in $Modules) {
        if ($null -ne $module) {
            [void]$list.Add($module)
        }
    }
    if ($list.Count -eq 0) {
        return $null
    }
    if ($list.Count -eq 1) {
        return $false
    }
    $firstCapacity = $list[0].capacityBytes
    if ($null -eq $firstCapacity) {
        return $true
    }
    foreach ($module in $list) {
        if ($module.capacityBytes -ne $firstCapacity) {
            return $false
        }
    }
    return $true
}
#endregion

# -- run --
#region section memory
# record: MemoryInfo
$memory = [ordered]@{
    totalBytes = 0
    availableBytes = 0
    usedBytes = 0
    usedPct = 0
    modules = @()
    dualChannelHint = $null
}
$sectionTimer = Start-Timer
try {
    $totalBytes = To-LongOrNull (Get-ItemValue $csInfo 'TotalPhysicalMemory')
    if ($null -eq $totalBytes -or $totalBytes -le 0) {
        $visibleKib = To-LongOrNull (Get-ItemValue $osInfo 'TotalVisibleMemorySize')
        $totalBytes = $null
        if ($null -ne $visibleKib) {
            $totalBytes = $visibleKib * 1024
        }
    }
    $freeKib = To-LongOrNull (Get-ItemValue $osInfo 'FreePhysicalMemory')
    $availableBytes = $null
    if ($null -ne $freeKib) {
        $availableBytes = $freeKib * 1024
    }
    if ($null -ne $totalBytes -and $totalBytes -gt 0) {
        $memory.totalBytes = $totalBytes
        if ($null -ne $availableBytes -and $availableBytes -ge 0) {
            if ($availableBytes -gt $totalBytes) {
                $availableBytes = $totalBytes
            }
            $memory.availableBytes = $availableBytes
        }
        $usedBytes = $memory.totalBytes - $memory.availableBytes
        if ($usedBytes -lt 0) {
            $usedBytes = 0
        }
        $memory.usedBytes = $usedBytes
        $memory.usedPct = [Math]::Round($usedBytes * 100.0 / $memory.totalBytes, 1)
    }

    $moduleList = [System.Collections.Generic.List[object]]::new()
    foreach ($raw in $memModulesRaw) {
        if ($null -eq $raw) {
            continue
        }
        # record: MemoryModule
        $module = [ordered]@{
            slot = Clean-Text (Get-ItemValue $raw 'DeviceLocator')
            manufacturer = Clean-Text (Get-ItemValue $raw 'Manufacturer')
            partNumber = Clean-Text (Get-ItemValue $raw 'PartNumber')
            serial = Clean-Text (Get-ItemValue $raw 'SerialNumber')
            capacityBytes = To-LongOrNull (Get-ItemValue $raw 'Capacity')
            ratedMhz = To-IntOrNull (Get-ItemValue $raw 'Speed')
            speedMhz = To-IntOrNull (Get-ItemValue $raw 'ConfiguredClockSpeed')
            type = Get-CodeName $script:MemoryTypeNames (Get-ItemValue $raw 'SMBIOSMemoryType')
            formFactor = Get-CodeName $script:MemoryFormFactorNames (Get-ItemValue $raw 'FormFactor')
            voltageMv = To-IntOrNull (Get-ItemValue $raw 'ConfiguredVoltage')
        }
        [void]$moduleList.Add($module)
    }
    $memory.modules = $moduleList.ToArray()
    $memory.dualChannelHint = Get-DualChannelHint $moduleList

    if ($memory.totalBytes -eq 0) {
        Add-SectionFailure 'memory' 'TotalPhysicalMemory unavailable'
    }
} catch {
    Add-SectionFailure 'memory' $_.Exception.Message
}
Stop-Timer 'memory' $sectionTimer
#endregion
