# The path of the joined collector script, as the runner embeds it: the build's copy that CTest
# names in VELMAR_COLLECTOR, or else a fresh join (dev/join-collector) into the temp folder,
# made once per PowerShell process.
if ($env:VELMAR_COLLECTOR -and (Test-Path -LiteralPath $env:VELMAR_COLLECTOR)) {
    return $env:VELMAR_COLLECTOR
}
$joined = Join-Path ([System.IO.Path]::GetTempPath()) ("velmar-collector-$PID.ps1")
& node (Join-Path $PSScriptRoot '../../dev/join-collector') --out $joined
if ($LASTEXITCODE -ne 0) {
    throw 'Get-CollectorScript: dev/join-collector failed'
}
$env:VELMAR_COLLECTOR = $joined
return $joined
