#region result
$elevationGains = New-Object 'System.Collections.Generic.List[string]'
if (-not $script:IsAdmin) {
    # Assigned first: @() around the call would nest the list inside a one-element array.
    $gainTexts = Get-PackNode -Path @('elevationGains')
    foreach ($gain in @($gainTexts)) {
        if ($null -ne $gain) {
            [void]$elevationGains.Add([string]$gain)
        }
    }
}

# record: ScanMeta
$meta = [ordered]@{
    scanMs = [long]$script:TotalSw.ElapsedMilliseconds
    generatedAt = (Get-Date).ToString('yyyy-MM-ddTHH:mm:sszzz', [System.Globalization.CultureInfo]::InvariantCulture)
    isAdmin = [bool]$script:IsAdmin
    elevationGains = @($elevationGains)
    warnings = @($script:Warnings)
    collectorVersion = [string]$script:CollectorVersion
}

# record: ScanResult
$result = [ordered]@{
    meta = $meta
    system = $system
    motherboard = $motherboard
    cpu = $cpu
    memory = $memory
    gpus = @($gpus)
    displays = @($displays)
    disks = @($disks)
    network = $network
    runtime = $runtime
    security = $security
    compat = $compat
    score = $score
}

try {
    $json = ConvertTo-Json -InputObject $result -Depth 14 -ErrorAction Stop
    # Relative paths mean the PowerShell location, not the process folder .NET would use.
    $target = $ExecutionContext.SessionState.Path.GetUnresolvedProviderPathFromPSPath($OutFile)
    $folder = [System.IO.Path]::GetDirectoryName($target)
    if (-not [string]::IsNullOrWhiteSpace($folder) -and -not [System.IO.Directory]::Exists($folder)) {
        [void][System.IO.Directory]::CreateDirectory($folder)
    }
    $utf8 = New-Object System.Text.UTF8Encoding($false)
    [void][System.IO.File]::WriteAllText($target, $json, $utf8)
} catch {
    [void][Console]::Error.WriteLine('failed to write scan result: ' + $_.Exception.Message)
    exit 1
}
#endregion
exit 0
