# Collector placeholder: writes an empty report to -OutFile.
param([string]$OutFile)
try {
    [System.IO.File]::WriteAllText($OutFile, "{}", (New-Object System.Text.UTF8Encoding($false)))
} catch {
    [Console]::Error.WriteLine($_.Exception.Message)
    exit 1
}
exit 0
