# The script's frame run whole in PowerShell 7 against small machine files, through the
# runner's bootstrap and the fake launcher.
BeforeAll {
    . "$PSScriptRoot/FakeScan.ps1"
    $script:Pack = Get-Content -LiteralPath "$PSScriptRoot/../../scripts/texts.json" -Raw | ConvertFrom-Json
    $script:NoAdminWarnings = @(
        $Pack.warnings.noAdminTemp, $Pack.warnings.noAdminSmart, $Pack.warnings.noAdminTpm,
        $Pack.warnings.noAdminBitlocker, $Pack.warnings.noAdminSecureBoot)

    # A copy of the script with one edit, for the frame's failure paths.
    function New-ScriptVariant {
        param([string]$Pattern, [string]$Replacement)
        $source = [System.IO.File]::ReadAllText((& "$PSScriptRoot/Get-CollectorScript.ps1"))
        $changed = [regex]::Replace($source, $Pattern, $Replacement, 'Singleline')
        if ($changed -eq $source) {
            throw "the pattern $Pattern is not in the script"
        }
        $path = Join-Path (Get-FakeTempFolder) ('scan-' + [guid]::NewGuid().ToString('N') + '.ps1')
        [System.IO.File]::WriteAllText($path, $changed)
        return $path
    }
}

Describe 'a run on a machine that answers nothing' {
    BeforeAll {
        $script:UserRun = Invoke-FakeScript -Machine (New-FakeMachine @{ admin = $false })
        $script:AdminRun = Invoke-FakeScript -Machine (New-FakeMachine @{ admin = $true })
    }

    It 'exits 0, silent on standard output, with a UTF-8 file without a mark' {
        $UserRun.ExitCode | Should -Be 0
        $UserRun.Stdout | Should -BeNullOrEmpty
        $UserRun.Bytes | Should -Not -BeNullOrEmpty
        $UserRun.Bytes[0] | Should -Not -Be 0xEF
        $strict = New-Object System.Text.UTF8Encoding($false, $true)
        { $strict.GetString($UserRun.Bytes) } | Should -Not -Throw
    }

    It 'writes every section, in order, with its lists as lists' {
        $UserRun.Report.PSObject.Properties.Name |
            Should -Be @('meta', 'system', 'motherboard', 'cpu', 'memory', 'gpus', 'displays', 'disks', 'network', 'runtime', 'security', 'compat', 'score')
        $text = [System.Text.Encoding]::UTF8.GetString($UserRun.Bytes)
        $text | Should -Match '"gpus":\s*\[\s*\]'
        $text | Should -Match '"displays":\s*\[\s*\]'
        $text | Should -Match '"disks":\s*\[\s*\]'
        $UserRun.Report.cpu.brand | Should -Be $Pack.labels.unknownCpu
    }

    It 'gives a standard user the five warnings and the elevation gains' {
        $meta = $UserRun.Report.meta
        $meta.isAdmin | Should -BeFalse
        $meta.collectorVersion | Should -Be '1.1.0'
        @($meta.warnings)[0..4] | Should -Be $NoAdminWarnings
        @($meta.elevationGains) | Should -Be @($Pack.elevationGains)
        $meta.generatedAt | Should -Match '^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$'
    }

    It 'gives an administrator neither' {
        $meta = $AdminRun.Report.meta
        $meta.isAdmin | Should -BeTrue
        [System.Text.Encoding]::UTF8.GetString($AdminRun.Bytes) | Should -Match '"elevationGains":\s*\[\s*\]'
        @($meta.warnings | Where-Object { $NoAdminWarnings -contains $_ }) | Should -BeNullOrEmpty
    }
}

Describe 'the frame''s failure paths' {
    BeforeAll {
        $script:Empty = New-FakeMachine @{ admin = $true }
    }

    It 'records a section that throws and completes the rest' {
        $script = New-ScriptVariant '(#region section memory.*?try \{)' "`$1`n    `$memory.totalBytes = 5`n    throw 'memory probe broke'"
        $run = Invoke-FakeScript -Machine $Empty -Script $script
        $run.ExitCode | Should -Be 0
        $run.Report.memory.totalBytes | Should -Be 5
        $run.Report.meta.warnings | Should -Contain ($Pack.warnings.sectionFailed -f $Pack.sections.memory, 'memory probe broke')
        $run.Report.score.level | Should -Be 'poor'
    }

    It 'warns once and leaves texts empty when the text pack block is broken' {
        $broken = [Convert]::ToBase64String([System.Text.Encoding]::UTF8.GetBytes('{"status":{}}'))
        $script = New-ScriptVariant "(\`$script:TextB64 = @')\n.*?\n('@)" "`$1`n$broken`n`$2"
        $run = Invoke-FakeScript -Machine (New-FakeMachine @{ admin = $false }) -Script $script
        $run.ExitCode | Should -Be 0
        @($run.Report.meta.warnings) | Should -Be @('[collector] embedded text pack is incomplete (regenerate with dev/gen-texts); some labels may be empty')
        @($run.Report.meta.elevationGains).Count | Should -Be 0
    }

    It 'creates a missing result folder' {
        $out = Join-Path (Get-FakeTempFolder) 'new/nested/result.json'
        $run = Invoke-FakeScript -Machine $Empty -OutFile $out
        $run.ExitCode | Should -Be 0
        $run.Report | Should -Not -BeNullOrEmpty
    }

    It 'exits 1 with the reason on standard error when the result cannot be written' {
        $blocker = Join-Path (Get-FakeTempFolder) 'a-file'
        Set-Content -LiteralPath $blocker -Value 'x'
        $run = Invoke-FakeScript -Machine $Empty -OutFile (Join-Path $blocker 'result.json')
        $run.ExitCode | Should -Be 1
        $run.Stderr | Should -Match '(?m)^failed to write scan result: '
        $run.Bytes | Should -BeNullOrEmpty
    }
}

Describe 'the whole-run deadline' {
    It 'writes the report before 16 s when every management class hangs' {
        $classes = @('Win32_OperatingSystem', 'Win32_ComputerSystem', 'Win32_BIOS', 'Win32_BaseBoard', 'Win32_Processor',
            'Win32_PhysicalMemory', 'Win32_VideoController', 'Win32_LogicalDisk', 'Win32_DiskDrive', 'Win32_NetworkAdapter',
            'Win32_NetworkAdapterConfiguration', 'Win32_ComputerSystemProduct', 'Win32_DesktopMonitor')
        $cim = [ordered]@{}
        foreach ($class in $classes) {
            $cim["root/cimv2:$class"] = @{ fault = 'timeout' }
        }
        foreach ($key in @('root/wmi:WmiMonitorID', 'root/wmi:WmiMonitorBasicDisplayParams', 'root/Microsoft/Windows/Storage:MSFT_PhysicalDisk',
                'root/Microsoft/Windows/Storage:MSFT_Disk', 'root/Microsoft/Windows/Storage:MSFT_Partition', 'root/SecurityCenter2:AntiVirusProduct',
                'root/cimv2/security/microsofttpm:Win32_Tpm', 'root/cimv2:SoftwareLicensingProduct')) {
            $cim[$key] = @{ fault = 'timeout' }
        }
        $run = Invoke-FakeScript -Machine (New-FakeMachine @{ admin = $true; cim = $cim })
        $run.ExitCode | Should -Be 0
        $run.Report.meta.scanMs | Should -BeLessThan 16000
        $run.Report.meta.scanMs | Should -BeGreaterOrEqual 13000
        $skipped = $Pack.warnings.sectionFailed -f 'cim', ($Pack.warnings.deadlineReached -f '*')
        @($run.Report.meta.warnings | Where-Object { $_ -like $skipped }).Count | Should -Be 1
    }
}
