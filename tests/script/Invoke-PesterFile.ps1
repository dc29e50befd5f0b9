# Runs the Pester files given as arguments with the project's pinned Pester; the exit code is
# the number of failed tests (and 1 when a file could not be run at all).
param(
    [Parameter(Mandatory = $true, ValueFromRemainingArguments = $true)]
    [string[]]$Path
)
$ErrorActionPreference = 'Stop'
$PSStyle.OutputRendering = 'PlainText'
Import-Module -Name $env:VELMAR_PESTER -MinimumVersion 5.0 -Force

$config = New-PesterConfiguration
$config.Run.Path = $Path
$config.Run.PassThru = $true
$config.Output.Verbosity = 'Detailed'
$config.Output.RenderMode = 'Plaintext'
$result = Invoke-Pester -Configuration $config
if ($result.Result -ne 'Passed' -and $result.FailedCount -eq 0) {
    exit 1
}
exit [Math]::Min($result.FailedCount, 100)
