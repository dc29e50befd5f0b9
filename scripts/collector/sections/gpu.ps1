#region gpu helpers
function Get-GpuVendorName {
    param(
        $PnpDeviceId
    )
    $text = [string]$PnpDeviceId
    if ($text -match '(?i)VEN_10DE') {
        return 'NVIDIA'
    }
    if ($text -match '(?i)VEN_1002|VEN_1022') {
        return 'AMD'
    }
    if ($text -match '(?i)VEN_8086') {
        return 'Intel'
    }
    if ($text -match '(?i)VEN_1A03') {
        return 'ASPEED'
    }
    return $null
}

# Whether an adapter is a discrete card, by its name; null when the name does not tell.
# Trademark marks go first: "Arc(TM) A770" and "Radeon (TM) RX 480" are cards, as is
# "Radeon RX Vega", while "Radeon(TM) RX Vega 11 Graphics" stays the integrated part it is.
function Test-DiscreteGpuName {
    param(
        [string]$Name
    )
    $plain = Remove-BrandMarks $Name
    if ($plain -match '(?i)(geforce|rtx|gtx|radeon\s*rx\s*(\d|vega(?!.*graphics))|radeon\s*pro|quadro|arc\s*[ab]\d)') {
        return $true
    }
    if ($plain -match '(?i)(intel.*(uhd|hd|iris)|radeon.*(vega|graphics)|microsoft basic|remote display)') {
        return $false
    }
    return $null
}

# Dedicated memory of each graphics driver by its description, from the display class key.
function Get-VramMap {
    $map = @{}
    try {
        $drivers = Get-DisplayDriverValues
        foreach ($driver in $drivers) {
            if ($null -eq $driver) {
                continue
            }
            $description = Clean-Text $driver.DriverDesc
            if ($null -ne $description) {
                $map[$description] = To-LongOrNull $driver.MemorySize
            }
        }
    } catch {
        return $map
    }
    return $map
}

# The registry's display class key through the .NET registry API: PowerShell's registry drive
# can refuse to list it for standard users although each subkey opens. One object per subkey
# named by four digits, in key order: DriverDesc and HardwareInformation.qwMemorySize.
function Get-DisplayDriverValues {
    $drivers = [System.Collections.Generic.List[object]]::new()
    $classPath = 'SYSTEM\CurrentControlSet\Control\Class\{4d36e968-e325-11ce-bfc1-08002be10318}'
    if (-not (Test-TimeLeft)) {
        return , $drivers
    }
    $subNames = Get-LocalMachineSubKeyNames -Path $classPath
    foreach ($subName in $subNames) {
        if ([string]$subName -notmatch '^\d{4}$') {
            continue
        }
        if (-not (Test-TimeLeft)) {
            break
        }
        try {
            $subPath = $classPath + '\' + $subName
            [void]$drivers.Add([pscustomobject]@{
                DriverDesc = Get-LocalMachineValue -Path $subPath -Name 'DriverDesc'
                MemorySize = Get-LocalMachineValue -Path $subPath -Name 'HardwareInformation.qwMemorySize'
            })
        } catch {
            # A subkey this user may not open adds nothing.
            continue
        }
    }
    return , $drivers
}
#endregion

# -- run --
#region section gpu
$gpus = [System.Collections.Generic.List[object]]::new()
$sectionTimer = Start-Timer
try {
    $vramMap = Get-VramMap
    foreach ($video in $videoList) {
        if ($null -eq $video) {
            continue
        }
        $gpuName = Clean-Text (Get-ItemValue $video 'Name')
        if ($null -eq $gpuName) {
            continue
        }
        $vram = $null
        if ($vramMap.ContainsKey($gpuName)) {
            $vram = $vramMap[$gpuName]
        }
        if ($null -eq $vram -or $vram -le 0) {
            $vram = $null
            # AdapterRAM is a 32-bit count that saturates near 4 GiB.
            $adapterRam = To-LongOrNull (Get-ItemValue $video 'AdapterRAM')
            if ($null -ne $adapterRam -and $adapterRam -gt 0 -and $adapterRam -lt 4000000000) {
                $vram = $adapterRam
            }
        }
        # record: GpuInfo
        $gpu = [ordered]@{
            name = $gpuName
            vendor = Get-GpuVendorName (Get-ItemValue $video 'PNPDeviceID')
            vramBytes = $vram
            driverVersion = Clean-Text (Get-ItemValue $video 'DriverVersion')
            driverDate = Iso-Date (Cim-Date (Get-ItemValue $video 'DriverDate') -DateOnly)
            discrete = Test-DiscreteGpuName $gpuName
            status = Clean-Text (Get-ItemValue $video 'Status')
        }
        [void]$gpus.Add($gpu)
    }
    if ($gpus.Count -eq 0) {
        Add-Warn (Get-Text 'warnings.noGpu')
    }
} catch {
    Add-SectionFailure 'gpu' $_.Exception.Message
}
Stop-Timer 'gpu' $sectionTimer
#endregion
