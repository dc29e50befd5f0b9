# Reading one machine file into the tables the fakes answer from.

# The rules below are compiled (MachineFile.cs); these names are what the fakes call.

function ConvertTo-FakeDate {
    param($Value)
    return [VelmarFakeWindows.MachineFile]::FakeDate($Value)
}

function ConvertFrom-FakeDmtf {
    param([string]$Text)
    return [VelmarFakeWindows.MachineFile]::FromDmtf($Text)
}

function ConvertTo-FakeInstance {
    param($Node, [string]$TypeName)
    return [VelmarFakeWindows.MachineFile]::Instance($Node, $TypeName)
}

function Get-NamespaceKey {
    param([string]$Namespace)
    return [VelmarFakeWindows.MachineFile]::NamespaceKey($Namespace)
}

function Get-WindowsLeaf {
    param([string]$Path)
    return [VelmarFakeWindows.MachineFile]::WindowsLeaf($Path)
}

function Get-CommandLineKey {
    param([string]$Text)
    return [VelmarFakeWindows.MachineFile]::CommandLineKey($Text)
}

# The compiled readers fail with the machine file's own message; PowerShell would wrap it in
# "Exception calling ...".
function Invoke-CompiledRead {
    param([scriptblock]$Read)
    try {
        return & $Read
    } catch [System.Management.Automation.MethodInvocationException] {
        throw $_.Exception.InnerException.Message
    }
}

function Read-Machine {
    param([string]$Path)
    if (-not [System.IO.File]::Exists($Path)) {
        throw "fake-windows: machine file $Path does not exist"
    }
    $text = [System.IO.File]::ReadAllText($Path)
    try {
        $root = ConvertFrom-Json -InputObject $text -DateKind String -ErrorAction Stop
    } catch {
        $reason = $_.Exception.Message -replace '^Conversion from JSON failed with error: ', ''
        throw "fake-windows: machine file ${Path} is not valid JSON: $reason"
    }
    Invoke-CompiledRead { [VelmarFakeWindows.MachineFile]::Read($root, $Path) }
}

# Lines for the person writing a machine test: what the fake could not answer. They go to the
# file VELMAR_FAKE_LOG names (dev/scan shows them), else to standard error, where the runner
# reads them only when the script fails.
function Write-FakeNote {
    param([string]$Text)
    $line = 'fake-windows: ' + $Text
    try {
        if ([string]::IsNullOrEmpty($env:VELMAR_FAKE_LOG)) {
            [Console]::Error.WriteLine($line)
        } else {
            [System.IO.File]::AppendAllText($env:VELMAR_FAKE_LOG, $line + "`n")
        }
    } catch {
        return
    }
}
