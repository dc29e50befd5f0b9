#region activation query
# The licensing provider can take seconds, so its query runs in a runspace of its own from the
# start and is collected after the security section. It sees none of this script's variables.
$script:ActivationQuery = @'
$ErrorActionPreference = 'SilentlyContinue'
$status = $null
$channel = $null
$failure = $null
try {
    $products = @(Get-CimInstance -ClassName 'SoftwareLicensingProduct' -Filter 'PartialProductKey IS NOT NULL' -OperationTimeoutSec 8 -ErrorAction Stop)
    $windowsProducts = @($products | Where-Object { $null -ne $_ -and ([string]$_.Name) -like 'Windows*' })
    if ($windowsProducts.Count -gt 0) {
        $chosen = $null
        foreach ($product in $windowsProducts) {
            if ($product.LicenseStatus -eq 1) {
                $chosen = $product
                break
            }
        }
        if ($null -eq $chosen) {
            $chosen = $windowsProducts[0]
        }
        if ($null -ne $chosen.LicenseStatus) {
            $status = [int]$chosen.LicenseStatus
        }
        if ($null -ne $chosen.ProductKeyChannel) {
            $channel = [string]$chosen.ProductKeyChannel
        }
    }
} catch {
    $status = $null
    $channel = $null
    $failure = [string]$_.Exception.Message
}
[pscustomobject]@{ status = $status; channel = $channel; failure = $failure }
'@
#endregion

# -- run --
#region background activation query
$script:ActivationPs = $null
$script:ActivationHandle = $null
try {
    $activationPs = [System.Management.Automation.PowerShell]::Create()
    [void]$activationPs.AddScript($script:ActivationQuery)
    $script:ActivationHandle = $activationPs.BeginInvoke()
    $script:ActivationPs = $activationPs
} catch {
    $script:ActivationPs = $null
    $script:ActivationHandle = $null
}
#endregion
