#region section motherboard
# record: MotherboardInfo
$motherboard = [ordered]@{
    vendor = $null
    model = $null
    version = $null
    serial = $null
    biosVendor = $null
    biosVersion = $null
    biosDate = $null
    firmwareMode = $null
    secureBoot = $null
    tpmVersion = $null
    tpmEnabled = $null
}
$sectionTimer = Start-Timer
try {
    $motherboard.vendor = Clean-Text (Get-ItemValue $boardInfo 'Manufacturer')
    $motherboard.model = Clean-Text (Get-ItemValue $boardInfo 'Product')
    $motherboard.version = Clean-Text (Get-ItemValue $boardInfo 'Version')
    $motherboard.serial = Clean-Text (Get-ItemValue $boardInfo 'SerialNumber')
    $motherboard.biosVendor = Clean-Text (Get-ItemValue $biosInfo 'Manufacturer')
    $motherboard.biosVersion = Clean-Text (Get-ItemValue $biosInfo 'SMBIOSBIOSVersion')
    if ($null -eq $motherboard.biosVersion) {
        $motherboard.biosVersion = Clean-Text (Get-ItemValue $biosInfo 'Version')
    }
    $motherboard.biosDate = Iso-Date (Cim-Date (Get-ItemValue $biosInfo 'ReleaseDate') -DateOnly)
    $motherboard.firmwareMode = $script:FirmwareMode
    $motherboard.secureBoot = $script:SecureBoot
    if ($null -eq $motherboard.secureBoot -and $script:FirmwareMode -eq 'Legacy') {
        $motherboard.secureBoot = $false
    }
    $motherboard.tpmVersion = $script:TpmFacts.version
    $motherboard.tpmEnabled = $script:TpmFacts.enabled
    if ($null -eq $script:TpmFacts.version -and $null -eq $script:TpmFacts.enabled) {
        Add-Warn (Get-Text 'warnings.tpmUnknown')
    }
} catch {
    Add-SectionFailure 'motherboard' $_.Exception.Message
}
Stop-Timer 'motherboard' $sectionTimer
#endregion
