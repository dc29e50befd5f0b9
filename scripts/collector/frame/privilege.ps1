#region run start
# The run's deadline counts from PowerShell's start, not from the script's.
$script:RunStartMs = Get-StartLeadMs
#endregion

#region privilege
try {
    $script:IsAdmin = [bool](Test-ProcessElevated)
} catch {
    $script:IsAdmin = $false
}
if (-not $script:IsAdmin) {
    Add-Warn (Get-Text 'warnings.noAdminTemp')
    Add-Warn (Get-Text 'warnings.noAdminSmart')
    Add-Warn (Get-Text 'warnings.noAdminTpm')
    Add-Warn (Get-Text 'warnings.noAdminBitlocker')
    Add-Warn (Get-Text 'warnings.noAdminSecureBoot')
}
if (-not $script:TextPackOk) {
    Add-Warn '[collector] embedded text pack is incomplete (regenerate with dev/gen-texts); some labels may be empty'
}
#endregion
