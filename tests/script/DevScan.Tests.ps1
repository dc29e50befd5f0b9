# dev/scan: the project's runner against the fake Windows, as the page's scan command answers.
BeforeAll {
    . "$PSScriptRoot/FakeScan.ps1"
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
}
