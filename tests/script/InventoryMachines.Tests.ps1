# Disks, network, runtimes and installed software of whole machines, the script run as the runner
# runs it on the fake Windows (without its 20 s limit, which a loaded test machine may reach):
# per machine, the fields that machine is about. Values that only a version command gives are
# tested on the functions: a loaded machine may pass the run's 6,5 s mark for them.
BeforeDiscovery {
    $script:MachineNames = @('dev-workstation', 'gaming-pc', 'office-pc', 'offline-laptop', 'captive-portal', 'sample', 'vm-hyperv', 'laptop-arm64', 'desktop-2014', 'wmi-hang')
}

BeforeAll {
    . "$PSScriptRoot/FakeScan.ps1"
    $script:Reports = @{}
    foreach ($name in @('dev-workstation', 'gaming-pc', 'office-pc', 'offline-laptop', 'captive-portal', 'sample', 'vm-hyperv', 'laptop-arm64', 'desktop-2014', 'wmi-hang')) {
        $report = (Invoke-FakeScript -Machine "$PSScriptRoot/../machines/$name.json").Report
        # A run that a busy test machine pushed past the 14 s deadline skipped its programs and
        # look-ups: up to twice more.
        $runs = 1
        while ($name -ne 'wmi-hang' -and $runs -lt 3 -and (@($report.meta.warnings) -match '14 秒采集时限').Count -gt 0) {
            $report = (Invoke-FakeScript -Machine "$PSScriptRoot/../machines/$name.json").Report
            $runs += 1
        }
        $script:Reports[$name] = $report
    }

    # A field by a path such as 'disks[1].volumes[0].drive' or 'runtime.software[name=MySQL 8.0].detail'.
    function Get-Field {
        param($Report, [string]$Path)
        $node = $Report
        foreach ($step in ($Path -split '\.(?![^\[]*\])')) {
            if ($null -eq $node) {
                return $null
            }
            if ($step -match '^(\w+)\[(\d+)\]$') {
                $node = @($node.($Matches[1]))[[int]$Matches[2]]
            } elseif ($step -match '^(\w+)\[(\w+)=(.+)\]$') {
                $key = $Matches[2]
                $want = $Matches[3]
                $node = @($node.($Matches[1])) | Where-Object { [string]$_.$key -eq $want } | Select-Object -First 1
            } else {
                $node = $node.$step
            }
        }
        return $node
    }

    function Get-Names {
        param($List)
        return @($List | ForEach-Object { $_.name })
    }
}

Describe 'machine <Machine>' -ForEach @(
    @{ Machine = 'dev-workstation'; Fields = @(
        @('disks[0].interfaceType', 'NVMe'), @('disks[0].mediaType', 'SSD'), @('disks[0].health', 'healthy'),
        @('disks[0].healthPct', 98), @('disks[0].temperatureC', 41), @('disks[0].powerOnHours', 6120), @('disks[0].volumes[0].drive', 'C:'),
        @('disks[1].interfaceType', 'SATA'), @('disks[1].powerCycles', 2391), @('disks[1].volumes[0].label', 'Data'),
        @('network.adapters[0].type', '以太网'), @('network.adapters[0].speedMbps', 1000), @('network.adapters[0].ssid', $null),
        @('network.adapters[1].type', 'WLAN'), @('network.adapters[1].ssid', '实验室-5G'), @('network.adapters[1].signalPct', 92),
        @('network.internet', $true), @('network.latencyMs', 9), @('network.dnsOk', $true),
        @('runtime.dotnetFramework[0].version', '4.8'), @('runtime.dotnetFramework[1].version', '3.5'),
        @('runtime.dotnetRuntimes[3].version', '8.0.11'), @('runtime.vcpp[0].arch', 'x64'), @('runtime.vcpp[1].arch', 'x86'),
        @('runtime.directx.featureLevel', '12_1'), @('runtime.webview2.version', '131.0.2903.112'),
        # elevated: the tools outside System32 are not started; their versions are their files'
        @('runtime.java[0].name', 'Java (JDK)'), @('runtime.java[0].version', '17.0.13'), @('runtime.java[1].version', '8.0.4310.10'),
        @('runtime.node.version', '20.18.1'), @('runtime.python.version', '3.12.8'), @('runtime.git.version', '2.47.1'),
        @('runtime.wsl.installed', $true), @('runtime.wsl.version', '2.3.26.0'), @('runtime.powershellVersion', '5.1.19041.5247'),
        @('runtime.software[name=MySQL 8.0].detail', '3306 端口'), @('runtime.software[name=Docker Desktop].running', $true),
        @('runtime.software[name=Visual Studio 2022].category', 'devTool'), @('runtime.software[name=.NET SDK].version', '8.0.404'),
        @('runtime.software[name=PyCharm].version', '243.22562.220'), @('runtime.software[name=IntelliJ IDEA].source', 'registry'),
        # elevated: nginx in a folder any user can create is listed by path, never started
        @('runtime.software[name=nginx].path', 'C:\nginx\nginx.exe'), @('runtime.software[name=nginx].version', $null))
        Distros = @('Ubuntu-22.04', 'Debian'); Adapters = 2; Absent = @('MariaDB 8.0', 'MariaDB') }
    @{ Machine = 'gaming-pc'; Fields = @(
        @('disks[0].interfaceType', 'NVMe'), @('disks[1].mediaType', 'HDD'), @('disks[1].health', 'critical'), @('disks[1].healthPct', $null),
        @('disks[1].volumes[0].label', 'Games'), @('network.adapters[0].speedMbps', 2500), @('network.adapters[1].connected', $false),
        @('network.adapters[1].ssid', $null), @('runtime.dotnetFramework[0].version', '4.8.1'), @('runtime.directx.featureLevel', '12_2'),
        @('runtime.vcpp[0].year', '2008'), @('runtime.python', $null), @('runtime.wsl.installed', $false),
        @('runtime.software[name=Steam].version', '2.10.91.91'), @('runtime.software[name=微信].version', '3.9.12.17'),
        @('runtime.software[name=QQ].category', 'common'), @('runtime.software[name=网易云音乐].path', 'C:\Program Files\NetEase\CloudMusic'))
        Distros = @(); Adapters = 2; Absent = @() }
    @{ Machine = 'office-pc'; Fields = @(
        @('disks[0].interfaceType', 'SATA'), @('disks[0].volumes[0].drive', 'C:'), @('disks[1].interfaceType', 'USB'), @('disks[1].mediaType', $null),
        @('disks[1].volumes[0].fs', 'FAT32'), @('disks[1].volumes[0].label', 'U盘'), @('network.adapters[0].dns[1]', '10.12.1.11'),
        @('network.adapters[0].speedMbps', 100), @('runtime.webview2.installed', $false), @('runtime.java.Count', 0), @('runtime.node', $null),
        @('runtime.software[0].name', 'WPS Office'), @('runtime.software.Count', 1), @('runtime.dotnetRuntimes.Count', 0))
        Distros = @(); Adapters = 1; Absent = @() }
    @{ Machine = 'offline-laptop'; Fields = @(
        @('network.internet', $false), @('network.latencyMs', $null), @('network.dnsOk', $false),
        @('network.adapters[0].connected', $false), @('network.adapters[0].ipv4', $null), @('network.adapters[0].ssid', $null),
        @('runtime.software[name=Microsoft Office].version', '16.0.18129.20158'))
        Distros = @(); Adapters = 2; Absent = @() }
    @{ Machine = 'captive-portal'; Fields = @(
        @('network.internet', $false), @('network.latencyMs', $null), @('network.dnsOk', $true),
        @('network.adapters[0].ssid', 'Hotel-Guest'), @('network.adapters[0].signalPct', 71), @('network.adapters[0].ipv4', '10.168.3.52'))
        Distros = @(); Adapters = 2; Absent = @() }
    @{ Machine = 'sample'; Fields = @(
        @('disks[0].interfaceType', 'NVMe'), @('disks[0].healthPct', 96), @('disks[0].temperatureC', 38),
        @('network.adapters[0].ssid', 'ChinaNet-8F2A-5G'), @('network.adapters[0].signalPct', 88), @('network.internet', $true),
        @('runtime.python', $null), @('runtime.wsl.installed', $false), @('runtime.software[name=微信].version', '3.9.11.25'),
        @('runtime.software[name=Microsoft Office].version', '16.0.17928.20156'))
        Distros = @(); Adapters = 1; Absent = @() }
    # a Hyper-V guest's only adapter is its real link
    @{ Machine = 'vm-hyperv'; Fields = @(
        @('network.adapters[0].name', 'Microsoft Hyper-V Network Adapter'), @('network.adapters[0].speedMbps', 10000),
        @('network.adapters[0].ipv4', '172.20.16.45'), @('disks[0].interfaceType', 'SAS'), @('disks[0].mediaType', $null),
        @('disks[0].temperatureC', $null), @('disks[0].healthPct', $null))
        Distros = @(); Adapters = 1; Absent = @() }
    @{ Machine = 'laptop-arm64'; Fields = @(
        @('runtime.vcpp.Count', 1), @('runtime.vcpp[0].arch', 'x64'), @('network.adapters[0].type', 'WLAN'),
        @('network.adapters[0].ssid', 'TP-LINK_5G_8E22'))
        Distros = @(); Adapters = 1; Absent = @() }
    @{ Machine = 'desktop-2014'; Fields = @(
        @('disks[0].healthPct', 69), @('disks[1].mediaType', 'HDD'), @('disks[1].health', 'warning'), @('disks[1].healthPct', $null),
        @('runtime.directx.featureLevel', '12_1'), @('runtime.directx.major', 12), @('runtime.vcpp.Count', 4),
        @('runtime.software[name=PotPlayer].version', '240618'))
        Distros = @(); Adapters = 1; Absent = @() }
    # every management class hangs: the lists read from them stay empty (what the look-ups after
    # the batch find depends on the part of a second the batch leaves)
    @{ Machine = 'wmi-hang'; Fields = @(
        @('disks.Count', 0), @('network.adapters.Count', 0))
        Distros = @(); Adapters = 0; Absent = @() }
) {
    BeforeAll {
        $script:Report = $script:Reports[$Machine]
    }

    It '<_[0]> is <_[1]>' -ForEach $Fields {
        Get-Field $script:Report $_[0] | Should -Be $_[1]
    }

    It 'lists its distributions and kept adapters, and nothing it does not have' {
        @($script:Report.runtime.wsl.distros) | Should -Be $Distros
        @($script:Report.network.adapters).Count | Should -Be $Adapters
        $names = Get-Names $script:Report.runtime.software
        foreach ($name in $Absent) {
            $names | Should -Not -Contain $name
        }
    }
}

Describe 'warnings of these sections' {
    It '<Machine>: <Text>' -TestCases @(
        @{ Machine = 'gaming-pc'; Text = 'MSFT_StorageReliabilityCounter 不可用，硬盘温度 / 通电时间 / 磨损度为 null'; Present = $true }
        @{ Machine = 'dev-workstation'; Text = 'MSFT_StorageReliabilityCounter 不可用，硬盘温度 / 通电时间 / 磨损度为 null'; Present = $false }
        @{ Machine = 'offline-laptop'; Text = '外网连通性探测失败（可能无网络或被防火墙拦截）'; Present = $true }
        @{ Machine = 'offline-laptop'; Text = 'DNS 解析失败，dnsOk 已置为 false'; Present = $true }
        @{ Machine = 'captive-portal'; Text = 'DNS 解析失败，dnsOk 已置为 false'; Present = $false }
        @{ Machine = 'office-pc'; Text = '未找到 dotnet 命令，已改为扫描 C:\Program Files\dotnet\shared 目录'; Present = $true }
        @{ Machine = 'dev-workstation'; Text = '未从卸载注册表读到 VC++ 运行库信息'; Present = $false }
        @{ Machine = 'gaming-pc'; Text = 'WSL 已安装，但无法列出已安装发行版：exit -1'; Present = $false }
    ) {
        $warnings = @($script:Reports[$Machine].meta.warnings)
        ($warnings -contains $Text) | Should -Be $Present
    }
}

Describe 'a machine whose sources hang' {
    BeforeAll {
        $timeout = @{ fault = 'timeout' }
        $storage = 'root/Microsoft/Windows/Storage'
        $machine = New-FakeMachine -Base "$PSScriptRoot/../machines/office-pc.json" -Data @{
            cim = @{ "${storage}:MSFT_PhysicalDisk" = $timeout; "${storage}:MSFT_Disk" = $timeout; "${storage}:MSFT_Partition" = $timeout; "${storage}:MSFT_StorageReliabilityCounter" = $timeout }
            programs = @{ 'C:\WINDOWS\system32\netsh.exe wlan show interfaces' = @{ stdout = ''; delayMs = 600000 } }
            net = @{ echo = 'timeout'; tcp = 'timeout'; dns = 'timeout' }
        }
        $script:Run = Invoke-FakeScript -Machine $machine
        $script:Hung = $script:Run.Report
    }

    It 'still writes its result, within the runner''s limit' {
        $script:Run.ExitCode | Should -Be 0
        $script:Hung.meta.scanMs | Should -BeLessThan 20000
    }

    It 'keeps what answered and leaves the rest unknown' {
        @($script:Hung.disks).Count | Should -Be 2
        $script:Hung.disks[0].health | Should -Be 'unknown'
        @($script:Hung.disks[0].volumes).Count | Should -Be 0
        $script:Hung.network.adapters[0].name | Should -Be 'Intel(R) Ethernet Connection (7) I219-V'
        $script:Hung.network.internet | Should -Not -BeTrue
        $script:Hung.network.dnsOk | Should -Not -BeTrue
        @($script:Hung.runtime.software).Count | Should -Be 0
    }
}
