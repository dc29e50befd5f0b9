#region cpu helpers
$script:CpuFeatSource = @'
using System;
using System.Runtime.InteropServices;

public static class CpuFeat
{
    [DllImport("kernel32.dll")]
    [return: MarshalAs(UnmanagedType.Bool)]
    public static extern bool IsProcessorFeaturePresent(int feature);
}
'@

function Initialize-CpuFeatures {
    if ($null -ne ('CpuFeat' -as [type])) {
        return $true
    }
    # Compiling takes a second or more: past the run's deadline it counts as a skipped source.
    if ((Get-SourceTimeoutMs) -le 0) {
        return $false
    }
    try {
        Add-Type -TypeDefinition $script:CpuFeatSource -ErrorAction Stop
        return $true
    } catch {
        return $false
    }
}

function Test-CpuFeature {
    param(
        [int]$FeatureId
    )
    try {
        $featureType = 'CpuFeat' -as [type]
        return [bool]$featureType::IsProcessorFeaturePresent($FeatureId)
    } catch {
        return $null
    }
}

# x86 instruction-set extensions by the feature id IsProcessorFeaturePresent knows them by.
$script:CpuFeatureTable = @(
    @{ Id = 6; Name = 'SSE' },
    @{ Id = 10; Name = 'SSE2' },
    @{ Id = 13; Name = 'SSE3' },
    @{ Id = 36; Name = 'SSSE3' },
    @{ Id = 37; Name = 'SSE4.1' },
    @{ Id = 38; Name = 'SSE4.2' },
    @{ Id = 39; Name = 'AVX' },
    @{ Id = 40; Name = 'AVX2' },
    @{ Id = 41; Name = 'AVX512F' }
)

function Get-CpuInstructions {
    $names = New-Object 'System.Collections.Generic.List[string]'
    foreach ($feature in $script:CpuFeatureTable) {
        if ((Test-CpuFeature $feature.Id) -eq $true) {
            [void]$names.Add($feature.Name)
        }
    }
    if ($names.Contains('SSE4.2')) {
        # Every processor with SSE4.2 has POPCNT.
        [void]$names.Add('POPCNT')
    }
    return , $names
}

# Whether the instruction set could be read, and the extensions present. The feature ids are
# x86 ones: on ARM64 the list stays empty and the features count as unknown, not as absent.
function Get-CpuFeatureFacts {
    param(
        $CpuArch,
        $SystemArch
    )
    $facts = [pscustomobject]@{
        ok = $false
        instructions = @()
    }
    if ($CpuArch -eq 'ARM64' -or $SystemArch -eq 'ARM64') {
        return $facts
    }
    $facts.ok = [bool](Initialize-CpuFeatures)
    if ($facts.ok) {
        $names = Get-CpuInstructions
        $facts.instructions = @($names)
    }
    return $facts
}

# Processor architecture from Win32_Processor: its Architecture code first (ARM64 machines
# report an address width of 64 too), the address width only when the code says nothing.
function Get-CpuArch {
    param(
        $Architecture,
        $AddressWidth
    )
    $code = To-IntOrNull $Architecture
    if ($code -eq 12) {
        return 'ARM64'
    }
    if ($code -eq 9) {
        return 'x64'
    }
    if ($code -eq 0) {
        return 'x86'
    }
    $width = To-IntOrNull $AddressWidth
    if ($null -eq $width) {
        return $null
    }
    if ($width -ge 64) {
        return 'x64'
    }
    return 'x86'
}

function Get-CpuVendorName {
    param(
        $Manufacturer
    )
    $text = [string]$Manufacturer
    if ($text -match '(?i)intel') {
        return 'Intel'
    }
    if ($text -match '(?i)amd') {
        return 'AMD'
    }
    return (Clean-Text $text)
}

# Maker from the processor's registry key: Intel and AMD by name, anything else (ARM
# processors, for one) by the key's vendor identifier.
function Get-RegistryCpuVendor {
    param(
        $Identifier,
        $VendorIdentifier
    )
    $text = [string]$Identifier + ' ' + [string]$VendorIdentifier
    if ($text -match '(?i)intel') {
        return 'Intel'
    }
    if ($text -match '(?i)\bamd|authenticamd') {
        return 'AMD'
    }
    return (Clean-Text $VendorIdentifier)
}
#endregion

# -- run --
#region section cpu
# record: CpuInfo
$cpu = [ordered]@{
    brand = [string](Get-Text 'labels.unknownCpu')
    vendor = $null
    physicalCores = $null
    logicalCores = $null
    baseMhz = $null
    maxMhz = $null
    currentMhz = $null
    l2Bytes = $null
    l3Bytes = $null
    socket = $null
    virtualization = $null
    instructions = @()
    arch = $null
    usagePct = $null
}
$sectionTimer = Start-Timer
try {
    $cpuKey = Get-RegItem -Path 'HKLM:\HARDWARE\DESCRIPTION\System\CentralProcessor\0'
    $cpuRecords = @($cpuList | Where-Object { $null -ne $_ })
    if ($cpuRecords.Count -gt 0) {
        $coreSum = 0
        $threadSum = 0
        $clockMax = 0
        $l2Sum = [long]0
        $l3Sum = [long]0
        $loads = New-Object 'System.Collections.Generic.List[int]'
        foreach ($record in $cpuRecords) {
            $cores = To-IntOrNull (Get-ItemValue $record 'NumberOfCores')
            if ($null -ne $cores) {
                $coreSum += $cores
            }
            $threads = To-IntOrNull (Get-ItemValue $record 'NumberOfLogicalProcessors')
            if ($null -ne $threads) {
                $threadSum += $threads
            }
            $clock = To-IntOrNull (Get-ItemValue $record 'MaxClockSpeed')
            if ($null -ne $clock -and $clock -gt $clockMax) {
                $clockMax = $clock
            }
            $l2Kib = To-IntOrNull (Get-ItemValue $record 'L2CacheSize')
            if ($null -ne $l2Kib) {
                $l2Sum += [long]$l2Kib
            }
            $l3Kib = To-IntOrNull (Get-ItemValue $record 'L3CacheSize')
            if ($null -ne $l3Kib) {
                $l3Sum += [long]$l3Kib
            }
            $load = To-IntOrNull (Get-ItemValue $record 'LoadPercentage')
            if ($null -ne $load) {
                [void]$loads.Add($load)
            }
        }
        if ($coreSum -gt 0) {
            $cpu.physicalCores = $coreSum
        }
        if ($threadSum -gt 0) {
            $cpu.logicalCores = $threadSum
        }
        if ($clockMax -gt 0) {
            $cpu.baseMhz = $clockMax
        }
        if ($l2Sum -gt 0) {
            $cpu.l2Bytes = $l2Sum * 1024
        }
        if ($l3Sum -gt 0) {
            $cpu.l3Bytes = $l3Sum * 1024
        }
        if ($loads.Count -gt 0) {
            $loadSum = 0
            foreach ($load in $loads) {
                $loadSum += $load
            }
            $cpu.usagePct = [int][Math]::Round($loadSum / [double]$loads.Count)
        }
        $first = $cpuRecords[0]
        $brand = Clean-Text (Get-ItemValue $first 'Name')
        if ($null -ne $brand) {
            $cpu.brand = $brand
        }
        $cpu.vendor = Get-CpuVendorName (Get-ItemValue $first 'Manufacturer')
        $cpu.socket = Clean-Text (Get-ItemValue $first 'SocketDesignation')
        $cpu.arch = Get-CpuArch (Get-ItemValue $first 'Architecture') (Get-ItemValue $first 'AddressWidth')
        if ((To-TruthOrNull (Get-ItemValue $csInfo 'HypervisorPresent')) -eq $true) {
            $cpu.virtualization = $true
        } else {
            $cpu.virtualization = To-TruthOrNull (Get-ItemValue $first 'VirtualizationFirmwareEnabled')
        }
    } else {
        if ($null -ne $cpuKey) {
            $brand = Clean-Text (Get-ItemValue $cpuKey 'ProcessorNameString')
            if ($null -ne $brand) {
                $cpu.brand = $brand
            }
            $keyMhz = To-IntOrNull (Get-ItemValue $cpuKey '~MHz')
            if ($null -ne $keyMhz) {
                $cpu.baseMhz = $keyMhz
                $cpu.currentMhz = $keyMhz
            }
            $cpu.vendor = Get-RegistryCpuVendor (Get-ItemValue $cpuKey 'Identifier') (Get-ItemValue $cpuKey 'VendorIdentifier')
        }
        Add-Warn (Get-Text 'warnings.cpuFallback')
    }
    $currentMhz = To-IntOrNull (Get-ItemValue $cpuKey '~MHz')
    if ($null -ne $currentMhz -and $currentMhz -gt 0) {
        $cpu.currentMhz = $currentMhz
    }
    $cpu.maxMhz = $null

    $featureFacts = Get-CpuFeatureFacts $cpu.arch $system.arch
    $script:CpuFeaturesOk = $featureFacts.ok
    $cpu.instructions = @($featureFacts.instructions)
} catch {
    Add-SectionFailure 'cpu' $_.Exception.Message
}
Stop-Timer 'cpu' $sectionTimer
#endregion
