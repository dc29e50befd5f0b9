# Adapter records, the Wi-Fi facts of netsh and the internet probes.
BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"
    $script:Wlan = Get-Text 'labels.wlan'
    $script:Ethernet = Get-Text 'labels.ethernet'
    $script:Other = Get-Text 'labels.other'
}

Describe 'Get-WlanFacts' {
    It '<Name>' -TestCases @(
        @{ Name = 'English block'; Text = "There is 1 interface on the system:`r`n`r`n    Name                   : WLAN`r`n    State                  : connected`r`n    SSID                   : HomeNet`r`n    AP BSSID               : 9c:a2:f4:11:22:33`r`n    Signal                 : 86%`r`n"; Ssid = 'HomeNet'; Signal = 86 }
        @{ Name = 'Chinese keys and SSID'; Text = "    名称                   : WLAN`r`n    SSID                   : 星巴克 WiFi 5G`r`n    BSSID                  : 9c:a2:f4:11:22:33`r`n    信号                   : 100%`r`n"; Ssid = '星巴克 WiFi 5G'; Signal = 100 }
        @{ Name = 'empty SSID does not take the next line'; Text = "    SSID                   : `r`n    AP BSSID               : 9c:a2:f4:11:22:33`r`n    Signal                 : 40%`r`n"; Ssid = $null; Signal = 40 }
        @{ Name = 'disconnected, no SSID line'; Text = "    Name                   : WLAN`r`n    State                  : disconnected`r`n"; Ssid = $null; Signal = $null }
        @{ Name = 'service not running'; Text = 'The Wireless AutoConfig Service (wlansvc) is not running.'; Ssid = $null; Signal = $null }
        @{ Name = 'signal above 100'; Text = "    SSID : X`n    Signal : 120%`n"; Ssid = 'X'; Signal = $null }
        @{ Name = 'no output'; Text = $null; Ssid = $null; Signal = $null }
    ) {
        $facts = Get-WlanFacts $Text
        $facts.ssid | Should -Be $Ssid
        $facts.signalPct | Should -Be $Signal
    }
}

Describe 'adapter filter' {
    It '<Name> is <Verdict>' -TestCases @(
        @{ Name = 'Microsoft Hyper-V Network Adapter'; Verdict = 'kept' }
        @{ Name = 'Intel(R) Ethernet Connection (17) I219-LM'; Verdict = 'kept' }
        @{ Name = 'Intel(R) Wi-Fi 6E AX211 160MHz'; Verdict = 'kept' }
        @{ Name = 'Hyper-V Virtual Ethernet Adapter'; Verdict = 'hidden' }
        @{ Name = 'vEthernet (Default Switch)'; Verdict = 'hidden' }
        @{ Name = 'VMware Virtual Ethernet Adapter for VMnet8'; Verdict = 'hidden' }
        @{ Name = 'TAP-Windows Adapter V9'; Verdict = 'hidden' }
        @{ Name = 'WireGuard Tunnel'; Verdict = 'hidden' }
        @{ Name = 'Sangfor SSL VPN CS Support System VNIC'; Verdict = 'hidden' }
        @{ Name = 'Bluetooth Device (Personal Area Network)'; Verdict = 'hidden' }
        @{ Name = 'Microsoft Wi-Fi Direct Virtual Adapter #2'; Verdict = 'hidden' }
    ) {
        ($Name -match $script:VirtualAdapterPattern) | Should -Be ($Verdict -eq 'hidden')
    }

    It 'types: <Name>' -TestCases @(
        @{ Name = 'Intel(R) Wi-Fi 6 AX201 160MHz'; AdapterType = 'Ethernet 802.3'; Type = 'wlan' }
        @{ Name = 'Qualcomm Atheros QCA9377 Wireless Network Adapter'; AdapterType = 'Ethernet 802.3'; Type = 'wlan' }
        @{ Name = 'Realtek PCIe GbE Family Controller'; AdapterType = 'Ethernet 802.3'; Type = 'ethernet' }
        @{ Name = 'Remote NDIS based Internet Sharing Device'; AdapterType = $null; Type = 'other' }
    ) {
        $expected = @{ wlan = $script:Wlan; ethernet = $script:Ethernet; other = $script:Other }[$Type]
        Get-AdapterType ([pscustomobject]@{ Name = $Name; AdapterType = $AdapterType }) | Should -Be $expected
    }
}

Describe 'New-AdapterRecord' {
    It 'speed <Speed> gives <Mbps>; status <Status> gives connected <Connected>' -TestCases @(
        @{ Speed = 1000000000; Mbps = 1000; Status = 2; Connected = $true }
        @{ Speed = 2500000; Mbps = 2; Status = 7; Connected = $false }
        @{ Speed = [uint64]9223372036854775807; Mbps = $null; Status = $null; Connected = $false }
        @{ Speed = 100000000000; Mbps = $null; Status = 2; Connected = $true }
        @{ Speed = $null; Mbps = $null; Status = 0; Connected = $false }
    ) {
        $record = New-AdapterRecord ([pscustomobject]@{ Name = 'Ethernet'; Speed = $Speed; NetConnectionStatus = $Status }) $null
        $record.speedMbps | Should -Be $Mbps
        $record.connected | Should -Be $Connected
    }

    It 'takes the first IPv4, the first IPv6, the first gateway and every name server' {
        $config = [pscustomobject]@{
            IPAddress = @('', 'fe80::1c2d:3e4f:5a6b:7c8d', '192.168.1.23', '10.0.0.5', '240e:3a1:2b4c::8')
            DefaultIPGateway = @('', 'fe80::1', '192.168.1.1')
            DNSServerSearchOrder = @('192.168.1.1', ' ', '223.5.5.5')
        }
        $record = New-AdapterRecord ([pscustomobject]@{ Name = 'Ethernet'; MACAddress = '00:1A:2B:3C:4D:5E' }) $config
        $record.ipv4 | Should -Be '192.168.1.23'
        $record.ipv6 | Should -Be 'fe80::1c2d:3e4f:5a6b:7c8d'
        $record.gateway | Should -Be 'fe80::1'
        @($record.dns) | Should -Be @('192.168.1.1', '223.5.5.5')
    }

    It 'finds the configuration by index, else by hardware address' {
        $byIndex = [pscustomobject]@{ Index = 7; MACAddress = 'AA:AA:AA:AA:AA:AA'; IPAddress = @('10.0.0.7') }
        $byMac = [pscustomobject]@{ Index = 9; MACAddress = 'bc:0f:f3:12:34:56'; IPAddress = @('10.0.0.9') }
        $configs = @($byIndex, $byMac)
        Find-AdapterConfig ([pscustomobject]@{ Index = 7; MACAddress = 'BC:0F:F3:12:34:56' }) @{ 7 = $byIndex; 9 = $byMac } $configs | Should -Be $byIndex
        Find-AdapterConfig ([pscustomobject]@{ Index = 3; MACAddress = 'BC:0F:F3:12:34:56' }) @{ 7 = $byIndex; 9 = $byMac } $configs | Should -Be $byMac
        Find-AdapterConfig ([pscustomobject]@{ Index = 3; MACAddress = '00:00:00:00:00:01' }) @{ 7 = $byIndex; 9 = $byMac } $configs | Should -BeNullOrEmpty
    }
}

Describe 'Invoke-InternetProbes' {
    It '<Name>' -TestCases @(
        @{ Name = 'echo answers'; EchoMs = 23; TcpOpen = $false; Resolves = $true; Internet = $true; Latency = 23; TcpCalls = 0 }
        @{ Name = 'echo blocked, port 443 open'; EchoMs = $null; TcpOpen = $true; Resolves = $true; Internet = $true; Latency = $null; TcpCalls = 1 }
        @{ Name = 'offline'; EchoMs = $null; TcpOpen = $false; Resolves = $false; Internet = $false; Latency = $null; TcpCalls = 1 }
        @{ Name = 'captive portal: names resolve, nothing else'; EchoMs = $null; TcpOpen = $false; Resolves = $true; Internet = $false; Latency = $null; TcpCalls = 1 }
    ) {
        Mock Send-EchoProbe { $EchoMs }
        Mock Test-TcpProbe { if ($TcpOpen) { $true } else { throw (New-Object System.Net.Sockets.SocketException(10061)) } }
        Mock Test-DnsProbe { $Resolves }
        $network = @{ internet = $null; latencyMs = $null; dnsOk = $null }
        Invoke-InternetProbes $network
        $network.internet | Should -Be $Internet
        $network.latencyMs | Should -Be $Latency
        $network.dnsOk | Should -Be $Resolves
        Should -Invoke Test-TcpProbe -Times $TcpCalls -Exactly
        Should -Invoke Send-EchoProbe -Times 1 -Exactly -ParameterFilter { $Address -eq '223.5.5.5' -and $TimeoutMs -eq 1500 }
    }
}

Describe 'probes and the run deadline' {
    BeforeEach {
        $script:SkippedSources = 0
        Mock Send-EchoProbe { $null }
        Mock Test-TcpProbe { $false }
        Mock Test-DnsProbe { $true }
    }

    It 'a probe gets only what remains of the run' {
        Mock Get-RunRemainingMs { 700 }
        $network = @{ internet = $null; latencyMs = $null; dnsOk = $null }
        Invoke-InternetProbes $network
        Should -Invoke Send-EchoProbe -Times 1 -Exactly -ParameterFilter { $TimeoutMs -eq 700 }
        Should -Invoke Test-TcpProbe -Times 1 -Exactly -ParameterFilter { $TimeoutMs -eq 700 }
        $network.internet | Should -BeFalse
    }

    It 'past the deadline no probe runs, the fields stay unknown and the skips are counted' {
        Mock Get-RunRemainingMs { 0 }
        $network = @{ internet = $null; latencyMs = $null; dnsOk = $null }
        Invoke-InternetProbes $network
        Should -Invoke Send-EchoProbe -Times 0 -Exactly
        Should -Invoke Test-DnsProbe -Times 0 -Exactly
        $network.internet | Should -BeNullOrEmpty
        $network.dnsOk | Should -BeNullOrEmpty
        $script:SkippedSources | Should -Be 2
    }
}
