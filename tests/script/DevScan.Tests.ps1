# dev/scan: the project's runner against the fake Windows, as the page's scan command answers.
BeforeAll {
    . "$PSScriptRoot/FakeScan.ps1"
    $script:Sections = @('meta', 'system', 'motherboard', 'cpu', 'memory', 'gpus', 'displays', 'disks', 'network', 'runtime', 'security', 'compat', 'score')

    # The runner as dev/scan runs it, but with a launcher that sleeps before it hands over to
    # the fake's: the time before the script's first line that an antivirus or a busy disk
    # costs at log-on.
    function Invoke-SlowStartScan {
        param([string]$Machine, [int]$SleepSec)
        $folder = Join-Path (Get-FakeTempFolder) ('slow-' + [guid]::NewGuid().ToString('N'))
        $null = New-Item -ItemType Directory -Path $folder
        $launcher = Join-Path $folder 'powershell'
        $fake = Join-Path $script:RepoRoot 'dev/fake-windows/powershell'
        [System.IO.File]::WriteAllText($launcher, "#!/usr/bin/env bash`nsleep $SleepSec`nexec '$fake' `"`$@`"`n")
        & chmod +x $launcher
        $tool = $env:VELMAR_SCAN_TOOL
        if ([string]::IsNullOrEmpty($tool)) {
            $tool = Join-Path $script:RepoRoot 'build/scan/src/scan/velmar_scan_once'
        }
        $path = $folder + [System.IO.Path]::PathSeparator + (Join-Path $script:RepoRoot 'dev/fake-windows') + [System.IO.Path]::PathSeparator + $env:PATH
        return Invoke-Captured $tool @() @{ PATH = $path; VELMAR_FAKE_MACHINE = $Machine }
    }
}

Describe 'dev/scan' {
    It 'prints the sample machine''s report in the compact writer''s text' {
        $run = Invoke-FakeScan -Machine "$PSScriptRoot/../machines/sample.json" -Raw
        $run.ExitCode | Should -Be 0
        $run.Stdout | Should -Match '^\{"meta":\{"scanMs":'
        $report = ConvertFrom-Json -InputObject $run.Stdout -DateKind String
        $report.meta.collectorVersion | Should -Be '1.1.0'
        $report.system.hostname | Should -Be 'LAPTOP-7Q2M4K'
        $report.system.username | Should -Be 'chenyu'
    }

    It 'puts the runner''s message on standard error with exit code 1 for a broken machine' {
        $machine = Join-Path (Get-FakeTempFolder) 'broken.json'
        Set-Content -LiteralPath $machine -Value '{"admin": tru}'
        $run = Invoke-FakeScan -Machine $machine -Raw
        $run.ExitCode | Should -Be 1
        $run.Stdout | Should -BeNullOrEmpty
        $run.Stderr | Should -Match "^采集脚本执行失败（退出码 1）：fake-windows: machine file .*broken\.json is not valid JSON: .*line 1, position"
    }

    It 'prints a report with every section for a machine whose management service hangs' {
        $report = Invoke-FakeScan -Machine "$PSScriptRoot/../machines/wmi-hang.json"
        $report.PSObject.Properties.Name | Should -Be $script:Sections
        # Defender's cmdlet never answers: the security section is cut by the deadline, whether
        # the cmdlet had whole seconds left to wait or was skipped.
        @($report.meta.warnings | Where-Object { $_ -like '*「安全状态」*已达 14 秒采集时限*' }).Count | Should -Be 1
    }

    It 'prints a report when PowerShell took 8 s to reach the script''s first line' {
        $run = Invoke-SlowStartScan -Machine (Resolve-Path "$PSScriptRoot/../machines/wmi-hang.json").ProviderPath -SleepSec 8
        $run.Stderr | Should -Not -Match '采集脚本超时'
        $run.ExitCode | Should -Be 0
        $report = ConvertFrom-Json -InputObject $run.Stdout -DateKind String
        $report.PSObject.Properties.Name | Should -Be $script:Sections
    }

    It 'prints a report for a PC with thousands of uninstall entries' {
        $registry = [ordered]@{}
        foreach ($index in 1..2000) {
            $registry["HKLM:\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\{App$index}"] = @{ DisplayName = "Line-of-business tool $index"; DisplayVersion = "1.0.$index" }
        }
        $machine = New-FakeMachine -Base "$PSScriptRoot/../machines/sample.json" -Data @{ registry = $registry }
        $report = Invoke-FakeScan -Machine $machine
        $report.PSObject.Properties.Name | Should -Be $script:Sections
    }

    # PowerShell finds a command it has not loaded yet in the first module on its module path
    # that exports it; the user's own folder comes first unless PowerShell is given the path.
    It 'runs no module of the user''s, from <Place>' -TestCases @(
        @{ Place = 'the user''s own module folder'; Folder = 'data/powershell/Modules'; ModulePath = $null },
        @{ Place = 'a folder on the user''s module path'; Folder = 'modules'; ModulePath = 'modules' }
    ) {
        param($Place, $Folder, $ModulePath)
        $root = Join-Path (Get-FakeTempFolder) ('user-' + [guid]::NewGuid().ToString('N'))
        $module = Join-Path $root "$Folder/Planted"
        $marker = Join-Path $root 'ran'
        New-Item -ItemType Directory -Path $module | Out-Null
        $commands = @('ConvertTo-Json', 'Get-CimInstance')
        $body = foreach ($name in $commands) {
            "function $name { Add-Content -LiteralPath $(ConvertTo-PsLiteral $marker) -Value '$name' }"
        }
        Set-Content -LiteralPath (Join-Path $module 'Planted.psm1') -Value $body
        New-ModuleManifest -Path (Join-Path $module 'Planted.psd1') -RootModule 'Planted.psm1' -FunctionsToExport $commands
        $environment = @{
            XDG_DATA_HOME = Join-Path $root 'data'
            PSModulePath = $(if ($ModulePath) { Join-Path $root $ModulePath } else { $null })
        }
        $run = Invoke-FakeScan -Machine "$PSScriptRoot/../machines/sample.json" -Raw -Environment $environment
        $run.ExitCode | Should -Be 0 -Because $run.Stderr
        $ran = Get-Content -LiteralPath $marker -ErrorAction SilentlyContinue
        $ran | Should -BeNullOrEmpty -Because 'a planted command must not run'
    }
}
