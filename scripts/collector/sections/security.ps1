#region security helpers
function Get-FirewallText {
    $states = New-Object 'System.Collections.Generic.List[string]'
    foreach ($profileKey in @('DomainProfile', 'StandardProfile', 'PublicProfile')) {
        $enabled = To-IntOrNull (Get-RegValue -Path ('HKLM:\SYSTEM\CurrentControlSet\Services\SharedAccess\Parameters\FirewallPolicy\' + $profileKey) -Name 'EnableFirewall')
        if ($null -eq $enabled) {
            return $null
        }
        if ($enabled -eq 1) {
            [void]$states.Add((Get-Text 'status.on'))
        } else {
            [void]$states.Add((Get-Text 'status.off'))
        }
    }
    if ($states[0] -eq $states[1] -and $states[1] -eq $states[2]) {
        return ((Get-Text 'fmt.firewallAll') -f $states[0])
    }
    return ((Get-Text 'fmt.firewallMixed') -f $states[0], $states[1], $states[2])
}

function Get-UacText {
    $policyKey = 'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System'
    $lua = To-IntOrNull (Get-RegValue -Path $policyKey -Name 'EnableLUA')
    if ($null -eq $lua) {
        return $null
    }
    if ($lua -eq 0) {
        return (Get-Text 'fmt.uacOff')
    }
    $consent = To-IntOrNull (Get-RegValue -Path $policyKey -Name 'ConsentPromptBehaviorAdmin')
    if ($consent -eq 0) {
        return (Get-Text 'fmt.uacOnNoPrompt')
    }
    return (Get-Text 'fmt.uacOn')
}
#endregion

# -- run --
#region section security
# record: SecurityInfo
$security = [ordered]@{
    defenderRealtime = $null
    antivirus = @()
    firewall = $null
    secureBoot = $null
    tpm = $null
    uac = $null
}
$sectionTimer = Start-Timer
try {
    # Without Defender's cmdlet, or without its answer in time, its registry setting below is
    # the source.
    $defender = Invoke-QueryCmdlet -Name 'Get-MpComputerStatus' -TimeoutSec 4
    $security.defenderRealtime = To-TruthOrNull (Get-ItemValue $defender 'RealTimeProtectionEnabled')
    if ($null -eq $security.defenderRealtime) {
        $monitoringOff = To-IntOrNull (Get-RegValue -Path 'HKLM:\SOFTWARE\Microsoft\Windows Defender\Real-Time Protection' -Name 'DisableRealtimeMonitoring')
        if ($null -ne $monitoringOff) {
            $security.defenderRealtime = ($monitoringOff -eq 0)
        }
    }

    $antivirusNames = New-Object 'System.Collections.Generic.List[string]'
    $products = @(Get-CimSafe -Class 'AntiVirusProduct' -Namespace 'root/SecurityCenter2' -TimeoutSec 4)
    foreach ($product in $products) {
        if ($null -eq $product) {
            continue
        }
        $productName = Clean-Text (Get-ItemValue $product 'displayName')
        if ($null -ne $productName) {
            [void]$antivirusNames.Add($productName)
        }
    }
    $security.antivirus = @($antivirusNames)

    $security.firewall = Get-FirewallText
    $security.secureBoot = $script:SecureBoot
    if ($null -eq $security.secureBoot -and $script:FirmwareMode -eq 'Legacy') {
        $security.secureBoot = $false
    }
    if ($null -ne $script:TpmFacts.version) {
        $security.tpm = $script:TpmFacts.version
    } elseif ($script:TpmFacts.enabled -eq $false) {
        $security.tpm = Get-Text 'fmt.noTpm'
    }
    $security.uac = Get-UacText
} catch {
    Add-SectionFailure 'security' $_.Exception.Message
}
Stop-Timer 'security' $sectionTimer
#endregion
