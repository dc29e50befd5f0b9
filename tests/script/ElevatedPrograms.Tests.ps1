# Which programs an elevated run starts, on a whole machine: its user has planted programs in
# folders any standard user can write and pointed ProgramFiles at one. Each planted program
# answers with another version than its file carries, so a started one shows in the report.
BeforeAll {
    . "$PSScriptRoot/FakeScan.ps1"
    $script:Planted = Join-Path $PSScriptRoot '../machines/planted-elevated.json'
    # A run that a busy test machine pushed past the 14 s deadline skipped its programs: once more.
    function Invoke-PlantedRun {
        param([string]$Machine, [switch]$Elevated)
        $report = (Invoke-FakeScript -Machine $Machine -Elevated:$Elevated).Report
        if ((@($report.meta.warnings) -match '14 秒采集时限').Count -gt 0) {
            $report = (Invoke-FakeScript -Machine $Machine -Elevated:$Elevated).Report
        }
        return $report
    }
    $script:Reports = @{}
    $script:Reports['elevated'] = Invoke-PlantedRun $script:Planted
    $script:Reports['standard'] = Invoke-PlantedRun (New-FakeMachine -Base $script:Planted -Data @{ admin = $false })
    # The split token of a Backup Operator: elevated as the runner asks the token, not an
    # administrator as the script's own test asks the role.
    $script:Reports['split'] = Invoke-PlantedRun (New-FakeMachine -Base $script:Planted -Data @{ admin = $false }) -Elevated

    # The record one tool or installed program has in a report.
    function Find-Tool {
        param($Report, [string]$Tool)
        switch ($Tool) {
            'Java' { return @($Report.runtime.java) | Where-Object { $_.name -eq 'Java' } | Select-Object -First 1 }
            'Node.js' { return $Report.runtime.node }
            'Git' { return $Report.runtime.git }
            'Python' { return $Report.runtime.python }
        }
        return @($Report.runtime.software) | Where-Object { $_.name -eq $Tool } | Select-Object -First 1
    }
}

Describe 'an elevated run on a machine with planted programs' {
    It 'both runs wrote a report' {
        $script:Reports['elevated'].meta.isAdmin | Should -BeTrue
        $script:Reports['standard'].meta.isAdmin | Should -BeFalse
        $script:Reports['split'].meta.isAdmin | Should -BeFalse
    }

    It '<Tool> in <Place> is reported by its path and file version, not started' -TestCases @(
        @{ Tool = 'Java'; Place = 'C:\Windows\Temp'; Path = 'C:\Windows\Temp\java.exe'; FileVersion = '8.0.4310.10' }
        @{ Tool = 'VirtualBox'; Place = 'C:\Windows\Tasks'; Path = 'C:\Windows\Tasks\VBoxManage.exe'; FileVersion = '7.0.22.165102' }
        @{ Tool = 'Node.js'; Place = 'C:\Windows\tracing'; Path = 'C:\Windows\tracing\node.exe'; FileVersion = '20.18.1' }
        @{ Tool = 'Git'; Place = 'spool\drivers\color'; Path = 'C:\WINDOWS\System32\spool\drivers\color\git.exe'; FileVersion = '2.46.0.1' }
        @{ Tool = 'PHP'; Place = 'the user''s ProgramFiles variable'; Path = 'C:\Users\lihua\AppData\Local\Temp\php\php.exe'; FileVersion = '8.2.26' }
        @{ Tool = 'Python'; Place = 'a per-user launcher'; Path = 'C:\Users\lihua\AppData\Local\Programs\Python\Launcher\py.exe'; FileVersion = '3.12.7150.1013' }
        @{ Tool = '.NET SDK'; Place = 'the expanded user Path entry %USERPROFILE%\.dotnet'; Path = 'C:\Users\lihua\.dotnet'; FileVersion = '8.0.404' }
    ) {
        foreach ($run in @('elevated', 'split')) {
            $found = Find-Tool $script:Reports[$run] $Tool
            $found.path | Should -Be $Path -Because "the $run run"
            $found.version | Should -Be $FileVersion -Because "the $run run"
        }
    }

    # The commands of the runtime section have no 6,5 s cut-off, so a loaded test machine still
    # runs them; the rule probes (PHP, VirtualBox) may be cut there and are left out.
    It 'a standard run of the same machine starts <Tool> as before' -TestCases @(
        @{ Tool = 'Java'; Answer = '21.0.5' }
        @{ Tool = 'Node.js'; Answer = '22.12.0' }
        @{ Tool = 'Git'; Answer = '2.47.1.windows.1' }
        @{ Tool = 'Python'; Answer = '3.12' }
    ) {
        (Find-Tool $script:Reports['standard'] $Tool).version | Should -Be $Answer
    }

    It 'programs of the system''s own folders still run: WSL, the boot loader and the power plan; .NET''s runtimes are read from its folders when elevated' {
        foreach ($report in @($script:Reports['elevated'], $script:Reports['standard'])) {
            $warnings = @($report.meta.warnings) -join '; '
            $report.runtime.wsl.version | Should -Be '2.3.26.0' -Because "isAdmin $($report.meta.isAdmin), warnings: $warnings"
            $report.runtime.wsl.distros | Should -Be @('Ubuntu')
            @($report.runtime.dotnetRuntimes | ForEach-Object { $_.name + ' ' + $_.version }) | Should -Be @('Microsoft.NETCore.App 8.0.11', 'Microsoft.WindowsDesktop.App 8.0.11')
            $report.motherboard.firmwareMode | Should -Be 'UEFI'
            $report.system.powerPlan | Should -Not -BeNullOrEmpty
        }
    }
}

# The developer workstation run elevated with every program's answer removed: the fake notes
# each start it is asked for on standard error and answers none, so the notes list every
# program the run tried to start.
Describe 'an elevated scan of the developer workstation with no program answering' {
    BeforeAll {
        $machine = New-FakeMachine -Base (Join-Path $PSScriptRoot '../machines/dev-workstation.json') -Data @{ programs = $null }
        $script:Silent = Invoke-FakeScript -Machine $machine
        $script:Starts = @(($script:Silent.Stderr -split '\r?\n') | Where-Object { $_ -like 'fake-windows: no program answer for: *' } |
                ForEach-Object { $_.Substring('fake-windows: no program answer for: '.Length) })
    }

    It 'starts nothing outside System32' {
        $script:Silent.Report.meta.isAdmin | Should -BeTrue
        # The system's own tools were still asked for: the boot loader, the power plan, WSL, netsh.
        $script:Starts | Should -Not -BeNullOrEmpty
        foreach ($start in $script:Starts) {
            $start | Should -Match '^(?i)C:\\WINDOWS\\(system32|SysWOW64)\\[^\\ ]+\.exe( |$)'
        }
    }

    It 'still reports <Tool> by its path and file version' -TestCases @(
        @{ Tool = 'Python'; Path = 'C:\Program Files\Python312\python.exe'; Version = '3.12.8' }
        @{ Tool = 'Node.js'; Path = 'C:\Program Files\nodejs\node.exe'; Version = '20.18.1' }
        @{ Tool = 'Java'; Path = 'C:\Program Files\Common Files\Oracle\Java\javapath\java.exe'; Version = '8.0.4310.10' }
        @{ Tool = 'Git'; Path = 'C:\Program Files\Git\cmd\git.exe'; Version = '2.47.1' }
        @{ Tool = 'MySQL 8.0'; Path = 'C:\Program Files\MySQL\MySQL Server 8.0\bin\mysqld.exe'; Version = '8.0.40' }
    ) {
        $found = Find-Tool $script:Silent.Report $Tool
        $found.path | Should -Be $Path
        $found.version | Should -Be $Version
    }

    It 'reads the SDKs, runtimes and Visual Studio from their own folders and files' {
        $report = $script:Silent.Report
        $sdk = Find-Tool $report '.NET SDK'
        @($sdk.path, $sdk.version) | Should -Be @('C:\Program Files\dotnet', '8.0.404')
        @($report.runtime.dotnetRuntimes).Count | Should -Be 6
        $vs = Find-Tool $report 'Visual Studio 2022'
        @($vs.path, $vs.version) | Should -Be @('C:\Program Files\Microsoft Visual Studio\2022\Community', '17.12.35527.113')
        (Find-Tool $report 'Docker Desktop').detail | Should -Be '客户端 27.3.1'
    }
}
