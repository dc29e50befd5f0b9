# Defines every function of the collector script (joined from scripts/collector) in the caller's
# scope, with the script state its helpers read (preferences, warning list, text pack, helper
# tables), without running the scan itself.
# Dot-source it from a Pester file:  BeforeAll { . "$PSScriptRoot/Import-ScanFunctions.ps1" }
#
# Taken from the script's syntax tree: every top-level statement before the background
# activation start (header state, text pack, every definition and helper table) runs as
# written; of the rest, only function definitions are kept. -Path names another copy of the
# script.
param(
    [string]$Path = (& "$PSScriptRoot/Get-CollectorScript.ps1")
)

$scanScriptPath = (Resolve-Path -LiteralPath $Path).ProviderPath
$scanTokens = $null
$scanErrors = $null
$scanAst = [System.Management.Automation.Language.Parser]::ParseFile($scanScriptPath, [ref]$scanTokens, [ref]$scanErrors)
if ($scanErrors.Count -gt 0) {
    throw "Import-ScanFunctions: $scanScriptPath does not parse: $($scanErrors[0].Message) at line $($scanErrors[0].Extent.StartLineNumber)"
}

# The first line of the run proper: where the activation query starts (steps 1-3 lie above).
$scanSource = [System.IO.File]::ReadAllText($scanScriptPath)
$scanStopLine = [int]::MaxValue
$scanMarker = [regex]::Match($scanSource, '(?m)^#region background activation query')
if ($scanMarker.Success) {
    $scanStopLine = ($scanSource.Substring(0, $scanMarker.Index) -split "`n").Count
}

$scanParts = New-Object System.Collections.Generic.List[string]
foreach ($statement in $scanAst.EndBlock.Statements) {
    $isFunction = $statement -is [System.Management.Automation.Language.FunctionDefinitionAst]
    $line = $statement.Extent.StartLineNumber
    if ($isFunction -or $line -lt $scanStopLine) {
        $scanParts.Add($statement.Extent.Text)
    }
}
. ([scriptblock]::Create($scanParts -join "`n"))

Remove-Variable -Name scanScriptPath, scanTokens, scanErrors, scanAst, scanSource, scanStopLine, scanMarker, scanParts, statement, isFunction, line -ErrorAction Ignore

# Functions called one by one, not a run: the run's deadline lies a day away, unless a test sets
# $script:RunStartMs (and $script:TotalSw) itself.
$script:RunStartMs = -86400000
