#region firmware helpers
function Get-FirmwareMode {
    try {
        # Windows puts no such variable in a process's environment, only a user does: an
        # elevated run, which trusts nothing the signed-in user sets, takes the next source.
        if (-not $script:Elevated) {
            $envMode = [string]$env:firmware_type
            if ($envMode -match '(?i)uefi') {
                return 'UEFI'
            }
            if ($envMode -match '(?i)legacy') {
                return 'Legacy'
            }
        }
        if (-not (Test-TimeLeft)) {
            return $null
        }
        if (Test-Path -LiteralPath 'HKLM:\SYSTEM\CurrentControlSet\Control\SecureBoot') {
            return 'UEFI'
        }
        # Without the tool, or the right to read the boot store, the mode stays unknown.
        $loaderText = [string](Get-SystemToolOutput 'bcdedit.exe' '/enum {current}')
        if ($loaderText -match '(?i)winload\.efi') {
            return 'UEFI'
        }
        if ($loaderText -match '(?i)winload\.exe') {
            return 'Legacy'
        }
    } catch {
        return $null
    }
    return $null
}

function Get-SecureBootValue {
    try {
        $stateValue = Get-RegValue -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\SecureBoot\State' -Name 'UEFISecureBootEnabled'
        $state = To-IntOrNull $stateValue
        if ($null -ne $state) {
            return ($state -eq 1)
        }
        if ($script:IsAdmin -and (Test-TimeLeft)) {
            try {
                $confirmed = Confirm-SecureBootUEFI -ErrorAction Stop
                return [bool]$confirmed
            } catch {
                # Not UEFI, or the cmdlet is missing: the registry was the only other source.
                return $null
            }
        }
    } catch {
        return $null
    }
    return $null
}

# The firmware mode once the Secure Boot state is known: Secure Boot is a UEFI feature, and
# Confirm-SecureBootUEFI answers (true or false) only on UEFI firmware, throwing on legacy
# firmware. So a state that was read means UEFI where the mode was not read otherwise; a false
# then is UEFI with Secure Boot off, never firmware without Secure Boot.
function Resolve-FirmwareMode {
    param(
        $FirmwareMode,
        $SecureBoot
    )
    if ($null -eq $FirmwareMode -and $null -ne $SecureBoot) {
        return 'UEFI'
    }
    return $FirmwareMode
}

# ACPI device ids of TPM chips in the order they are tried, with the version each implies.
$script:TpmAcpiIds = @(
    @{ Id = 'MSFT0101'; Version = '2.0' },
    @{ Id = 'IFX0102'; Version = '1.2' },
    @{ Id = 'BCM0102'; Version = '1.2' },
    @{ Id = 'NTC0102'; Version = '1.2' },
    @{ Id = 'STM0102'; Version = '1.2' },
    @{ Id = 'WEC0001'; Version = '1.2' },
    @{ Id = 'ATML0102'; Version = '1.2' },
    @{ Id = 'PNP0C31'; Version = $null },
    @{ Id = 'INTC0102'; Version = $null }
)

function Get-TpmFacts {
    $facts = [pscustomobject]@{
        version = $null
        enabled = $null
    }
    try {
        if ($script:IsAdmin) {
            $tpm = Get-CimOne -Class 'Win32_Tpm' -Namespace 'root/cimv2/security/microsofttpm' -TimeoutSec 4
            $specVersion = [string](Get-ItemValue $tpm 'SpecVersion')
            $tpmVersion = $null
            if ($specVersion -match '2\.0') {
                $tpmVersion = '2.0'
            } elseif ($specVersion -match '1\.2') {
                $tpmVersion = '1.2'
            }
            $tpmEnabled = To-TruthOrNull (Get-ItemValue $tpm 'IsEnabled_InitialValue')
            # A record with neither its version nor its state read tells nothing: the ACPI keys
            # decide, as in a standard run.
            if ($null -ne $tpm -and ($null -ne $tpmVersion -or $null -ne $tpmEnabled)) {
                $facts.version = $tpmVersion
                $facts.enabled = ($tpmEnabled -eq $true)
                return $facts
            }
        }
        foreach ($acpi in $script:TpmAcpiIds) {
            if (-not (Test-TimeLeft)) {
                return $facts
            }
            if (Test-Path -LiteralPath ('HKLM:\SYSTEM\CurrentControlSet\Enum\ACPI\' + $acpi.Id)) {
                $facts.version = $acpi.Version
                $facts.enabled = $true
                return $facts
            }
        }
        if (Test-Path -LiteralPath 'HKLM:\SYSTEM\CurrentControlSet\Services\TPM') {
            $facts.enabled = $false
        }
    } catch {
        return $facts
    }
    return $facts
}
#endregion

# -- run --
#region firmware facts
$script:FirmwareMode = Get-FirmwareMode
$script:SecureBoot = Get-SecureBootValue
$script:FirmwareMode = Resolve-FirmwareMode $script:FirmwareMode $script:SecureBoot
$script:TpmFacts = Get-TpmFacts
#endregion
