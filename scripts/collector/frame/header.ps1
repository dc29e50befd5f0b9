# Velmar environment collector (Windows PowerShell 5.1)
# collectorVersion: 1.1.0
#
# Called by the Velmar runner as: scan.ps1 -OutFile <path> [-Elevated]
# Writes one UTF-8 JSON file shaped like the report and nothing to standard output. Exit code 0
# when the file was written, 1 otherwise; problems met on the way go into meta.warnings.
#
# House rules, kept by the checks under dev/checks:
# - pure ASCII with LF line ends; the Chinese texts live in the generated Base64 text block;
# - no syntax or cmdlet newer than Windows PowerShell 5.1;
# - every value a statement produces is assigned or cast to [void], so nothing leaks to stdout;
# - texts are looked up with Get-Text and a literal dotted key;
# - [ordered] literals are report records only, each with a "# record: <Type>" line above it.

[CmdletBinding()]
param(
    [Parameter(Mandatory = $true)]
    [string]$OutFile,
    # The runner's answer to whether this run is elevated. The trust rules follow it, not the
    # script's own view of its token, which a split token of Backup Operators and the like
    # answers as a standard user's.
    [switch]$Elevated
)

$ErrorActionPreference = 'SilentlyContinue'
$ProgressPreference = 'SilentlyContinue'
$VerbosePreference = 'SilentlyContinue'
$DebugPreference = 'SilentlyContinue'
$WarningPreference = 'SilentlyContinue'
$InformationPreference = 'SilentlyContinue'

$script:CollectorVersion = '1.1.0'
$script:TotalSw = [System.Diagnostics.Stopwatch]::StartNew()
$script:Warnings = New-Object 'System.Collections.Generic.List[string]'
$script:IsAdmin = $false
# Whether the rules for an elevated run hold: trust nothing the signed-in user can set.
$script:Elevated = [bool]$Elevated
