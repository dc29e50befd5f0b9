#region compatibility rules: firmware and disk layout
# "GPT", "MBR", "RAW" or null, from the first storage disk flagged as system or boot disk.
function Get-SystemDiskStyle {
    param(
        $Disks
    )
    foreach ($disk in $Disks) {
        if ($null -eq $disk) {
            continue
        }
        if ($disk.IsSystem -eq $true -or $disk.IsBoot -eq $true) {
            $styleText = [string]$disk.PartitionStyle
            if ($styleText -match 'gpt') {
                return 'GPT'
            }
            if ($styleText -match 'mbr') {
                return 'MBR'
            }
            if ($styleText -match 'raw') {
                return 'RAW'
            }
            $styleCode = To-IntOrNull $disk.PartitionStyle
            if ($styleCode -eq 2) {
                return 'GPT'
            }
            if ($styleCode -eq 1) {
                return 'MBR'
            }
            return $null
        }
    }
    return $null
}

function Check-FirmwareUefi {
    param(
        $FirmwareMode
    )
    if ([string]$FirmwareMode -eq 'UEFI') {
        $status = 'pass'
        $actual = 'UEFI'
        $reason = $null
        $detail = Get-Text 'compat.uefi.passDetail'
    } elseif ([string]$FirmwareMode -eq 'Legacy') {
        $status = 'fail'
        $actual = 'Legacy BIOS'
        $reason = Get-Text 'compat.uefi.failReason'
        $detail = Get-Text 'compat.uefi.failDetail'
    } else {
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        $reason = Get-Text 'compat.uefi.unknownReason'
        $detail = $null
    }
    return New-CompatItem 'c.fw.uefi' (Get-Text 'compat.uefi.name') $status $actual (Get-Text 'compat.uefi.requirement') $reason $detail
}

function Check-SecureBoot {
    param(
        $SecureBoot,
        $FirmwareMode
    )
    if ($null -eq $SecureBoot) {
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        $reason = Get-Text 'compat.secureBoot.unknownReason'
        $detail = $null
    } elseif ($SecureBoot -eq $true) {
        $status = 'pass'
        $actual = Get-Text 'fmt.enabled'
        $reason = $null
        $detail = Get-Text 'compat.secureBoot.passDetail'
    } elseif ([string]$FirmwareMode -eq 'UEFI') {
        $status = 'warn'
        $actual = Get-Text 'fmt.disabled'
        $reason = Get-Text 'compat.secureBoot.warnReason'
        $detail = Get-Text 'compat.secureBoot.warnDetail'
    } else {
        $status = 'fail'
        $actual = Get-Text 'status.unsupported'
        $reason = Get-Text 'compat.secureBoot.failReason'
        $detail = $null
    }
    return New-CompatItem 'c.fw.secureboot' (Get-Text 'compat.secureBoot.name') $status $actual (Get-Text 'compat.secureBoot.requirement') $reason $detail
}

function Check-Tpm {
    param(
        $Version,
        $Enabled
    )
    $versionText = [string]$Version
    if ($versionText -eq '2.0') {
        $status = 'pass'
        $actual = (Get-Text 'fmt.tpmVersion') -f '2.0'
        $reason = $null
        $detail = Get-Text 'compat.tpm.passDetail'
    } elseif ($versionText -eq '1.2') {
        $status = 'fail'
        $actual = (Get-Text 'fmt.tpmVersion') -f '1.2'
        $reason = Get-Text 'compat.tpm.failReason'
        $detail = Get-Text 'compat.tpm.failDetail'
    } elseif ($Enabled -eq $false) {
        $status = 'warn'
        $actual = Get-Text 'fmt.noTpm'
        $reason = Get-Text 'compat.tpm.warnDisabled'
        $detail = Get-Text 'compat.tpm.failDetail'
    } else {
        # Unread state, or a TPM device whose version was not read: neither is a missing TPM.
        $status = 'unknown'
        $actual = Get-Text 'fmt.noData'
        $reason = Get-Text 'compat.tpm.unknownReason'
        $detail = $null
    }
    return New-CompatItem 'c.fw.tpm' (Get-Text 'compat.tpm.name') $status $actual (Get-Text 'compat.tpm.requirement') $reason $detail
}

function Check-PartitionStyle {
    param(
        $Style
    )
    $styleText = [string]$Style
    if ($styleText -eq 'GPT') {
        $status = 'pass'
        $actual = 'GPT'
        $reason = $null
        $detail = Get-Text 'compat.gpt.passDetail'
    } elseif ($styleText -eq 'MBR') {
        $status = 'warn'
        $actual = 'MBR'
        $reason = Get-Text 'compat.gpt.warnReason'
        $detail = Get-Text 'compat.gpt.warnDetail'
    } else {
        $status = 'unknown'
        if ($styleText -eq 'RAW') {
            $actual = 'RAW'
        } else {
            $actual = Get-Text 'fmt.noData'
        }
        $reason = Get-Text 'compat.gpt.unknownReason'
        $detail = $null
    }
    return New-CompatItem 'c.disk.gpt' (Get-Text 'compat.gpt.name') $status $actual (Get-Text 'compat.gpt.requirement') $reason $detail
}
#endregion
