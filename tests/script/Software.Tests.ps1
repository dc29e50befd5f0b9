# The notable-software rules, one row per rule with what finds it and a near miss, and the
# steps after the rules.
BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"
    if (-not (Get-Command Invoke-CommandText -ErrorAction SilentlyContinue)) {
        function Invoke-CommandText { param($FilePath, $Arguments, $TimeoutMs) }
    }

    # Evidence of one machine: uninstall entries, service keys, processes, executables and
    # the output of version commands by executable file name.
    function Set-Evidence {
        param($Evidence)
        $script:Entries = @()
        foreach ($entry in @($Evidence.reg)) {
            if ($null -ne $entry) {
                $script:Entries += [pscustomobject]@{ name = $entry[0]; version = $entry[1]; location = $entry[2] }
            }
        }
        $script:Services = @($Evidence.svc | Where-Object { $null -ne $_ })
        $script:Processes = @($Evidence.proc | Where-Object { $null -ne $_ })
        $script:Exes = @($Evidence.exe | Where-Object { $null -ne $_ })
        $script:Probe = $Evidence.probe
    }

    function Find-ByRule {
        param($RuleName)
        $rule = $script:SoftwareRules | Where-Object { $_.name -eq $RuleName }
        Find-RuleSoftware $rule $script:Entries $script:Services $script:Processes
    }
}

Describe 'detection rules' {
    BeforeEach {
        $script:Elevated = $false
        Mock Find-FirstCommandPath {
            foreach ($name in $Names) {
                foreach ($exe in $script:Exes) {
                    if ($exe.EndsWith('\' + $name)) { return $exe }
                }
            }
        }
        Mock Invoke-CommandText { $script:Probe }
    }

    It '<Rule> found: <Expect>' -TestCases @(
        @{ Rule = 'MySQL'; Hit = @{ reg = , @('MySQL Server 8.0', '8.0.35', 'C:\Program Files\MySQL\MySQL Server 8.0\'); svc = 'mysql80' }; Expect = 'MySQL 8.0|8.0.35|registry|False|3306 端口' }
        @{ Rule = 'MariaDB'; Hit = @{ reg = , @('MariaDB 11.4 (x64)', '11.4.4', $null) }; Expect = 'MariaDB 11.4|11.4.4|registry||3306 端口' }
        @{ Rule = 'PostgreSQL'; Hit = @{ svc = 'postgresql-x64-16' }; Expect = 'PostgreSQL||service|False|5432 端口' }
        @{ Rule = 'Redis'; Hit = @{ proc = 'redis-server' }; Expect = 'Redis||registry|True|6379 端口' }
        @{ Rule = 'MongoDB'; Hit = @{ reg = , @('MongoDB 7.0.14 2008R2Plus SSL (64 bit)', '7.0.14', $null); svc = 'mongodb'; proc = 'mongod' }; Expect = 'MongoDB|7.0.14|registry|True|27017 端口' }
        @{ Rule = 'SQL Server'; Hit = @{ reg = , @('Microsoft SQL Server 2022 (64-bit)', $null, $null); svc = 'mssql$sqlexpress' }; Expect = 'SQL Server||registry|False|实例 MSSQL$SQLEXPRESS' }
        @{ Rule = 'SQLite'; Hit = @{ exe = 'C:\tools\sqlite3.exe'; probe = '3.47.2 2024-12-07 20:39:59 2aabe05e2e8cae4847a802ee2daddc1d7413d8fc560254d93ee3e72c14685b6c (64-bit)' }; Expect = 'SQLite|3.47.2|path||' }
        @{ Rule = 'Docker Desktop'; Hit = @{ reg = , @('Docker Desktop', '4.36.0', 'C:\Program Files\Docker\Docker'); svc = 'com.docker.service'; proc = 'docker desktop' }; Expect = 'Docker Desktop|4.36.0|registry|True|' }
        @{ Rule = 'Podman'; Hit = @{ exe = 'C:\Program Files\RedHat\Podman\podman.exe'; probe = 'podman version 5.3.1' }; Expect = 'Podman|5.3.1|path||' }
        @{ Rule = 'VirtualBox'; Hit = @{ reg = , @('Oracle VirtualBox 7.1.4', '7.1.4', 'C:\Program Files\Oracle\VirtualBox\'); svc = 'vboxsds' }; Expect = 'VirtualBox|7.1.4|registry|False|' }
        @{ Rule = 'VMware Workstation'; Hit = @{ reg = , @('VMware Workstation', '17.6.1', 'C:\Program Files (x86)\VMware\VMware Workstation\'); proc = 'vmware-tray' }; Expect = 'VMware Workstation|17.6.1|registry|True|' }
        @{ Rule = 'nginx'; Hit = @{ exe = 'C:\nginx\nginx.exe'; probe = 'nginx version: nginx/1.26.2'; proc = 'nginx' }; Expect = 'nginx|1.26.2|path|True|' }
        @{ Rule = 'Apache'; Hit = @{ exe = 'C:\Apache24\bin\httpd.exe'; probe = "Server version: Apache/2.4.62 (Win64)`r`nServer built:   Jul 16 2024" }; Expect = 'Apache|2.4.62|path||' }
        @{ Rule = 'PHP'; Hit = @{ exe = 'C:\php\php.exe'; probe = 'PHP 8.3.14 (cli) (built: Nov 19 2024 15:00:00) (NTS Visual C++ 2019 x64)' }; Expect = 'PHP|8.3.14|path||' }
        @{ Rule = 'Go'; Hit = @{ exe = 'C:\Program Files\Go\bin\go.exe'; probe = 'go version go1.23.4 windows/amd64' }; Expect = 'Go|1.23.4|path||' }
        @{ Rule = 'Rust'; Hit = @{ exe = 'C:\Users\dev\.cargo\bin\rustc.exe'; probe = 'rustc 1.83.0 (90b35a623 2024-11-26)' }; Expect = 'Rust|1.83.0|path||' }
        @{ Rule = 'Ruby'; Hit = @{ exe = 'C:\Ruby33-x64\bin\ruby.exe'; probe = 'ruby 3.3.6 (2024-11-05 revision 75015d4c1f) [x64-mingw-ucrt]' }; Expect = 'Ruby|3.3.6|path||' }
        @{ Rule = 'Perl'; Hit = @{ exe = 'C:\Strawberry\perl\bin\perl.exe'; probe = "`r`nThis is perl 5, version 40, subversion 0 (v5.40.0) built for MSWin32-x64-multi-thread" }; Expect = 'Perl|5.40.0|path||' }
        @{ Rule = 'GCC (MinGW)'; Hit = @{ exe = 'C:\mingw64\bin\gcc.exe'; probe = 'gcc.exe (x86_64-posix-seh-rev0, Built by MinGW-Builds project) 14.2.0' }; Expect = 'GCC (MinGW)|14.2.0|path||' }
        @{ Rule = 'Maven'; Hit = @{ exe = 'C:\Program Files\apache-maven-3.9.9\bin\mvn.cmd' }; Expect = 'Maven|3.9.9|path||' }
        @{ Rule = 'Gradle'; Hit = @{ exe = 'C:\Gradle\gradle-8.11.1\bin\gradle.bat' }; Expect = 'Gradle|8.11.1|path||' }
        @{ Rule = 'VS Code'; Hit = @{ reg = , @('Microsoft Visual Studio Code', '1.96.2', 'C:\Program Files\Microsoft VS Code\'); proc = 'code' }; Expect = 'VS Code|1.96.2|registry|True|' }
        @{ Rule = 'Navicat'; Hit = @{ reg = , @('Navicat Premium 17', '17.1.6', 'C:\Program Files\PremiumSoft\Navicat Premium 17\') }; Expect = 'Navicat|17.1.6|registry||' }
        @{ Rule = 'DBeaver'; Hit = @{ reg = , @('DBeaver 24.3.1 (current user)', '24.3.1', $null) }; Expect = 'DBeaver|24.3.1|registry||' }
        @{ Rule = 'Steam'; Hit = @{ reg = , @('Steam', '2.10.91.91', $null) }; Expect = 'Steam|2.10.91.91|registry||' }
        @{ Rule = 'WPS Office'; Hit = @{ reg = , @('WPS Office (12.1.0.18912)', '12.1.0.18912', $null) }; Expect = 'WPS Office|12.1.0.18912|registry||' }
        @{ Rule = 'QQ'; Hit = @{ reg = , @('QQ', '9.9.16.29456', 'C:\Program Files\Tencent\QQNT') }; Expect = 'QQ|9.9.16.29456|registry||' }
        @{ Rule = 'PotPlayer'; Hit = @{ reg = , @('PotPlayer-64 bit', '241211', $null) }; Expect = 'PotPlayer|241211|registry||' }
        @{ Rule = 'OBS Studio'; Hit = @{ reg = , @('OBS Studio', '30.2.3', 'C:\Program Files\obs-studio') }; Expect = 'OBS Studio|30.2.3|registry||' }
        @{ Rule = 'WeChat'; Hit = @{ reg = , @('微信', '3.9.12.17', 'C:\Program Files\Tencent\WeChat') }; Expect = '微信|3.9.12.17|registry||' }
        @{ Rule = 'NetEase CloudMusic'; Hit = @{ reg = , @('网易云音乐', '3.0.8.202536', $null) }; Expect = '网易云音乐|3.0.8.202536|registry||' }
    ) {
        Set-Evidence $Hit
        $found = Find-ByRule $Rule
        (@($found.name, $found.version, $found.source, $found.running, $found.detail) -join '|') | Should -Be $Expect
    }

    It '<Rule> not found: <Why>' -TestCases @(
        @{ Rule = 'MySQL'; Why = 'the workbench is no server'; Miss = @{ reg = , @('MySQL Workbench 8.0 CE', '8.0.40', $null); proc = 'mysqlworkbench' } }
        @{ Rule = 'MariaDB'; Why = 'a MySQL server binary on the PATH'; Miss = @{ exe = 'C:\Program Files\MySQL\MySQL Server 8.0\bin\mysqld.exe'; probe = 'mysqld  Ver 8.0.35 for Win64 on x86_64 (MySQL Community Server - GPL)' } }
        @{ Rule = 'PostgreSQL'; Why = 'only its admin tool'; Miss = @{ reg = , @('pgAdmin 4 v8', '8.14', $null) } }
        @{ Rule = 'Redis'; Why = 'a desktop client'; Miss = @{ reg = , @('Another Redis Desktop Manager 1.7.0', '1.7.0', $null) } }
        @{ Rule = 'MongoDB'; Why = 'a third-party GUI'; Miss = @{ reg = , @('Studio 3T for MongoDB', '2024.8', $null) } }
        @{ Rule = 'SQL Server'; Why = 'client and tool entries'; Miss = @{ reg = @(@('Microsoft SQL Server Management Studio - 20.2', '20.2.30.0', $null), @('Microsoft SQL Server 2019 T-SQL Language Service', '15.0.2000.5', $null), @('Microsoft SQL Server 2012 Native Client', '11.4.7462.6', $null)); svc = 'sqlwriter' } }
        @{ Rule = 'SQLite'; Why = 'a browser for its files'; Miss = @{ reg = , @('DB Browser for SQLite', '3.13.1', $null) } }
        @{ Rule = 'Docker Desktop'; Why = 'the old toolbox'; Miss = @{ reg = , @('Docker Toolbox version 19.03.1', '19.03.1', $null) } }
        @{ Rule = 'Podman'; Why = 'an update entry'; Miss = @{ reg = , @('Podman Desktop Update', '1.14.2', $null) } }
        @{ Rule = 'VirtualBox'; Why = 'the guest side inside a VirtualBox machine'; Miss = @{ reg = , @('Oracle VM VirtualBox Guest Additions 7.0.20', '7.0.20.163906', $null); svc = @('vboxservice', 'vboxguest', 'vboxsf'); proc = @('vboxservice', 'vboxtray') } }
        @{ Rule = 'VMware Workstation'; Why = 'VMware Tools inside a guest'; Miss = @{ reg = , @('VMware Tools', '12.4.5.23787635', $null); svc = 'vmtools'; proc = 'vmtoolsd' } }
        @{ Rule = 'nginx'; Why = 'an uninstall entry alone (no such rule part)'; Miss = @{ reg = , @('nginx', '1.26.2', $null) } }
        @{ Rule = 'Apache'; Why = 'another Apache project'; Miss = @{ reg = , @('Apache NetBeans IDE 23', '23', $null) } }
        @{ Rule = 'PHP'; Why = 'an editor named after it'; Miss = @{ reg = , @('PHP Tools for Visual Studio', '1.84', $null); proc = 'php-cgi' } }
        @{ Rule = 'Go'; Why = 'no go.exe on the PATH'; Miss = @{ exe = 'C:\Program Files\Go\bin\gofmt.exe' } }
        @{ Rule = 'Rust'; Why = 'only cargo'; Miss = @{ exe = 'C:\Users\dev\.cargo\bin\cargo.exe' } }
        @{ Rule = 'Ruby'; Why = 'only the gem tool'; Miss = @{ exe = 'C:\Ruby33-x64\bin\gem.cmd' } }
        @{ Rule = 'Perl'; Why = 'only a Perl script runner'; Miss = @{ exe = 'C:\Strawberry\perl\bin\perldoc.bat' } }
        @{ Rule = 'GCC (MinGW)'; Why = 'only g++'; Miss = @{ exe = 'C:\mingw64\bin\g++.exe' } }
        @{ Rule = 'Maven'; Why = 'only its wrapper'; Miss = @{ exe = 'C:\src\app\mvnw.cmd' } }
        @{ Rule = 'Gradle'; Why = 'only its wrapper'; Miss = @{ exe = 'C:\src\app\gradlew.bat' } }
        @{ Rule = 'VS Code'; Why = 'another code tool running'; Miss = @{ proc = @('codeium', 'code-tunnel') } }
        @{ Rule = 'Navicat'; Why = 'its update entry'; Miss = @{ reg = , @('Navicat Premium 17 Update', '17.1.7', $null) } }
        @{ Rule = 'DBeaver'; Why = 'its helper'; Miss = @{ reg = , @('DBeaver Helper', '1.0', $null) } }
        @{ Rule = 'Steam'; Why = 'a tool with Steam in its name'; Miss = @{ reg = , @('Steam Mover', '0.1', $null) } }
        @{ Rule = 'WPS Office'; Why = 'another maker''s name first'; Miss = @{ reg = , @('Kingsoft WPS Office Online', '1.0', $null) } }
        @{ Rule = 'QQ'; Why = 'QQ with more in its name'; Miss = @{ reg = , @('QQ音乐', '20.50', $null) } }
        @{ Rule = 'PotPlayer'; Why = 'its codec helper'; Miss = @{ reg = , @('PotPlayer Codec Helper', '1.0', $null) } }
        @{ Rule = 'OBS Studio'; Why = 'a plug-in'; Miss = @{ reg = , @('obs-ndi 4.14.1', '4.14.1', $null) } }
        @{ Rule = 'WeChat'; Why = 'WeCom in English'; Miss = @{ reg = , @('WeCom', '4.1.33', $null) } }
        @{ Rule = 'NetEase CloudMusic'; Why = 'another NetEase program'; Miss = @{ reg = , @('网易有道翻译', '11.1.0', $null) } }
    ) {
        Set-Evidence $Miss
        Find-ByRule $Rule | Should -BeNullOrEmpty
    }

    It 'every rule has a row in each table' {
        $script:SoftwareRules.Count | Should -Be 31
    }
}

Describe 'Register-Software' {
    BeforeEach {
        $script:SoftwareItems = $null
        $script:SoftwareSeen = $null
    }

    It 'the first registration fixes name, category, source and place; later ones fill gaps' {
        Register-Software -Name 'Redis' -Version $null -Path $null -Category 'database' -Source 'service' -Running $false -Detail $null
        Register-Software -Name 'redis' -Version 'v7.4.1' -Path 'C:\Redis\redis-server.exe' -Category 'common' -Source 'path' -Running $true -Detail '6379 端口'
        $script:SoftwareItems.Count | Should -Be 1
        $item = $script:SoftwareItems[0]
        (@($item.name, $item.version, $item.path, $item.category, $item.source, $item.running, $item.detail) -join '|') | Should -Be 'Redis|7.4.1|C:\Redis\redis-server.exe|database|service|False|6379 端口'
    }

    It 'version <Version> is stored as <Stored>' -TestCases @(
        @{ Version = 'v1.2.3'; Stored = '1.2.3' }
        @{ Version = 'V10'; Stored = '10' }
        @{ Version = 'version 2'; Stored = 'version 2' }
        @{ Version = '0'; Stored = $null }
        @{ Version = '  '; Stored = $null }
    ) {
        Register-Software -Name 'X' -Version $Version -Path $null -Category 'common' -Source 'registry' -Running $null -Detail $null
        $script:SoftwareItems[0].version | Should -Be $Stored
    }
}

Describe 'the .NET SDK line of a per-user dotnet' {
    BeforeEach {
        $script:SystemFolders = $null
        $script:Dotnet = 'C:\Users\dev\AppData\Local\Microsoft\dotnet\dotnet.exe'
        $script:Started = [System.Collections.Generic.List[string]]::new()
        Mock Get-SystemFolderPath { @{ System = 'C:\WINDOWS\system32'; SystemX86 = 'C:\WINDOWS\SysWOW64' }[$Folder] }
        Mock Get-ProcessNameSnapshot { , [System.Collections.Generic.List[string]]::new() }
        Mock Find-FirstCommandPath { $null }
        Mock Start-HiddenProcess { $script:Started.Add($StartInfo.FileName + ' ' + $StartInfo.Arguments); $null }
        Mock Invoke-ToolCommand {
            $script:Started.Add($FilePath + ' ' + (@($Arguments) -join ' '))
            [pscustomobject]@{ Output = "8.0.404 [C:\Users\dev\AppData\Local\Microsoft\dotnet\sdk]`r`n9.0.101 [C:\Users\dev\AppData\Local\Microsoft\dotnet\sdk]`r`n"; ExitCode = 0 }
        }
        # 7.0.100 is what an uninstalled SDK left behind: no dotnet.dll, and no SDK to the command.
        $script:SdkFiles = @('C:\Users\dev\AppData\Local\Microsoft\dotnet\sdk', 'C:\Users\dev\AppData\Local\Microsoft\dotnet\sdk\8.0.404\dotnet.dll', 'C:\Users\dev\AppData\Local\Microsoft\dotnet\sdk\9.0.101\dotnet.dll')
        Mock Test-Path { $script:SdkFiles -contains $LiteralPath }
        Mock Get-ChildItem {
            foreach ($name in @('7.0.100', '8.0.404', 'NuGetFallbackFolder', '9.0.101')) {
                [pscustomobject]@{ Name = $name; PSIsContainer = $true }
            }
        } -ParameterFilter { $LiteralPath -eq 'C:\Users\dev\AppData\Local\Microsoft\dotnet\sdk' }
    }
    AfterAll {
        $script:Elevated = $false
        $script:SystemFolders = $null
    }

    It 'names the folder of the dotnet found, in a <Run> run (<Source>)' -TestCases @(
        @{ Run = 'standard'; Admin = $false; Source = 'its list command'; Started = @('C:\Users\dev\AppData\Local\Microsoft\dotnet\dotnet.exe --list-sdks') }
        @{ Run = 'elevated'; Admin = $true; Source = 'its own sdk folder'; Started = @() }
    ) {
        $script:Elevated = $Admin
        $sdk = @(Find-InstalledSoftware @() @() $script:Dotnet) | Where-Object { $_.name -eq '.NET SDK' }
        $sdk.path | Should -Be 'C:\Users\dev\AppData\Local\Microsoft\dotnet'
        $sdk.version | Should -Be '9.0.101'
        $sdk.detail | Should -Be ((Get-Text 'software.details.sdkCount') -f '2', '8.0.404, 9.0.101')
        @($script:Started) | Should -Be $Started
    }
}

Describe 'Find-InstalledSoftware' {
    BeforeEach {
        $script:Elevated = $false
        $env:SystemRoot = 'C:\Windows'
        $script:Exes = @()
        $script:Files = @()
        $script:Outputs = @{}
        $script:RunningNames = @()
        Mock Find-FirstCommandPath {
            foreach ($name in $Names) {
                foreach ($exe in $script:Exes) {
                    if ($exe.EndsWith('\' + $name)) { return $exe }
                }
            }
        }
        Mock Get-ProcessNameSnapshot { , [System.Collections.Generic.List[string]]@($script:RunningNames) }
        Mock Get-DotnetSdkVersions { , [System.Collections.Generic.List[string]]@() }
        Mock Test-Path { $script:Files -contains $LiteralPath }
        Mock Invoke-CommandText { $script:Outputs[(Split-Path -Leaf ($FilePath -replace '\\', '/')) + ' ' + (@($Arguments) -join ' ')] }
        Mock Get-MsBuildVersion { '17.12.12.57101' }
    }

    It 'MySQL seen only as a running server: registry source, running, port detail' {
        $script:RunningNames = @('mysqld', 'explorer')
        $items = Find-InstalledSoftware @() @() $null
        $items[0].name | Should -Be 'MySQL'
        $items[0].source | Should -Be 'registry'
        $items[0].running | Should -BeTrue
        $items[0].version | Should -BeNullOrEmpty
    }

    It 'system SQLite and IIS when nothing else names them' {
        $script:Files = @('C:\Windows\System32\winsqlite3.dll')
        $items = Find-InstalledSoftware @() @('w3svc', 'was') $null
        $sqlite = $items | Where-Object { $_.name -eq 'SQLite' }
        $sqlite.source | Should -Be 'dir'
        $sqlite.detail | Should -Be (Get-Text 'software.details.sqliteDll')
        $iis = $items | Where-Object { $_.name -eq 'IIS' }
        $iis.running | Should -BeFalse
        $iis.path | Should -Be 'C:\Windows\System32\inetsrv'
    }

    It 'sqlite3.exe on the PATH gives one SQLite item, no system-DLL item' {
        $script:Exes = @('C:\tools\sqlite3.exe')
        $script:Files = @('C:\Windows\System32\winsqlite3.dll')
        $script:Outputs['sqlite3.exe --version'] = '3.47.2 2024-12-07 20:39:59'
        $all = Find-InstalledSoftware @() @() $null
        $items = @($all | Where-Object { $_.name -eq 'SQLite' })
        $items.Count | Should -Be 1
        $items[0].source | Should -Be 'path'
    }

    It 'Visual Studio <Version> is <Product>' -TestCases @(
        @{ Version = '18.0.11205.157'; Product = 'Visual Studio 2026' }
        @{ Version = '17.12.35527.113'; Product = 'Visual Studio 2022' }
        @{ Version = '16.11.42'; Product = 'Visual Studio 2019' }
        @{ Version = '19.0.1'; Product = 'Visual Studio' }
        @{ Version = ''; Product = 'Visual Studio' }
    ) {
        Get-VisualStudioName $Version | Should -Be $Product
    }

    It 'Visual Studio from the locator, with MSBuild beside it' {
        $locator = 'C:\Program Files (x86)\Microsoft Visual Studio\Installer\vswhere.exe'
        $vsPath = 'C:\Program Files\Microsoft Visual Studio\2022\Community'
        $script:Files = @($locator, ($vsPath + '\MSBuild\Current\Bin\MSBuild.exe'))
        $script:Outputs['vswhere.exe -latest -format json -utf8'] = ([char]0xFEFF) + '[{"instanceId":"3a1c2b4d","installationPath":"' + ($vsPath -replace '\\', '\\') + '","installationVersion":"17.12.35527.113","displayName":"Visual Studio Community 2022"}]'
        $items = Find-InstalledSoftware @() @() $null
        $vs = $items | Where-Object { $_.name -eq 'Visual Studio 2022' }
        $vs.version | Should -Be '17.12.35527.113'
        $vs.path | Should -Be $vsPath
        ($items | Where-Object { $_.name -eq 'MSBuild' }).version | Should -Be '17.12.12.57101'
    }

    It 'JetBrains IDEs by product name, one item per product' {
        $entries = @(
            [pscustomobject]@{ name = 'PyCharm Community Edition 2024.3.1'; version = '243.22562.220'; location = 'C:\Program Files\JetBrains\PyCharm Community Edition 2024.3.1' },
            [pscustomobject]@{ name = 'PyCharm 2024.3.1'; version = '243.22562.218'; location = 'C:\Program Files\JetBrains\PyCharm 2024.3.1' },
            [pscustomobject]@{ name = 'IntelliJ IDEA Community Edition 2024.3.1.1'; version = '243.22562.218'; location = $null },
            [pscustomobject]@{ name = 'JetBrains Rider 2024.3.2'; version = '243.22562.250'; location = $null },
            [pscustomobject]@{ name = 'JetBrains Toolbox'; version = '2.5.2.35332'; location = $null },
            [pscustomobject]@{ name = 'Riders Republic'; version = '1.0'; location = $null }
        )
        $items = Find-InstalledSoftware $entries @() $null
        @($items | ForEach-Object { $_.name + '=' + $_.version }) | Should -Be @('IntelliJ IDEA=243.22562.218', 'PyCharm=243.22562.220', 'Rider=243.22562.250')
    }

    It 'Office: the click-to-run and language-pack entries are skipped' {
        $entries = @(
            [pscustomobject]@{ name = 'Microsoft Office Click-to-Run Extensibility Component'; version = '16.0.18129.20116'; location = $null },
            [pscustomobject]@{ name = 'Microsoft 365 Apps for enterprise - zh-cn'; version = '16.0.18129.20158'; location = 'C:\Program Files\Microsoft Office' }
        )
        $office = Find-InstalledSoftware $entries @() $null
        $office[0].name | Should -Be 'Microsoft Office'
        $office[0].version | Should -Be '16.0.18129.20158'
    }

    It 'Docker <Case>' -TestCases @(
        @{ Case = 'running: engine version'; Running = @('com.docker.backend'); Outputs = @{ 'docker.exe version --format {{.Server.Version}}' = '27.3.1'; 'docker.exe --version' = 'Docker version 27.3.1, build ce12230' }; Detail = '引擎 27.3.1' }
        @{ Case = 'not running: client version, no engine command'; Running = @(); Outputs = @{ 'docker.exe --version' = 'Docker version 27.3.1, build ce12230' }; Detail = '客户端 27.3.1' }
        @{ Case = 'docker.exe silent: no detail'; Running = @(); Outputs = @{}; Detail = $null }
        @{ Case = 'elevated, a client that may not be started: its file version, nothing run'; Running = @('com.docker.backend'); Outputs = @{ 'docker.exe version --format {{.Server.Version}}' = '27.3.1'; 'docker.exe --version' = 'Docker version 27.3.1, build ce12230' }; Refused = $true; Detail = '客户端 27.2.0' }
    ) {
        # A program the rule refuses answers nothing through the program helpers.
        Mock Test-ProgramAllowed { -not $Refused }
        Mock Invoke-CommandText { if (-not $Refused) { $script:Outputs[(Split-Path -Leaf ($FilePath -replace '\\', '/')) + ' ' + (@($Arguments) -join ' ')] } }
        Mock Get-FileVersionText { '27.2.0' }
        $script:RunningNames = $Running
        $script:Outputs = $Outputs
        $script:Exes = @('C:\Program Files\Docker\Docker\resources\bin\docker.exe')
        $entries = @([pscustomobject]@{ name = 'Docker Desktop'; version = '4.36.0'; location = 'C:\Program Files\Docker\Docker' })
        $docker = (Find-InstalledSoftware $entries @() $null)[0]
        $docker.detail | Should -Be $Detail
        $engineCalls = 0
        if ($Running.Count -gt 0) { $engineCalls = 1 }
        Should -Invoke Invoke-CommandText -Times $engineCalls -Exactly -ParameterFilter { $Arguments -contains '{{.Server.Version}}' }
    }

    It 'orders by category, then by name' {
        $entries = @(
            [pscustomobject]@{ name = 'Steam'; version = '2.10.91.91'; location = $null },
            [pscustomobject]@{ name = 'Redis-x64-5.0.14.1'; version = '5.0.14.1'; location = $null },
            [pscustomobject]@{ name = 'PostgreSQL 16'; version = '16.6-1'; location = $null },
            [pscustomobject]@{ name = 'MySQL Server 8.0'; version = '8.0.40'; location = $null },
            [pscustomobject]@{ name = 'Docker Desktop'; version = '4.36.0'; location = $null },
            [pscustomobject]@{ name = 'Microsoft Visual Studio Code'; version = '1.96.2'; location = $null }
        )
        $items = Find-InstalledSoftware $entries @() $null
        @($items | ForEach-Object { $_.name }) | Should -Be @('MySQL 8.0', 'PostgreSQL', 'Redis', 'Docker Desktop', 'VS Code', 'Steam')
    }
}
