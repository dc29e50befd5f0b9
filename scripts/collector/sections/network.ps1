#region network helpers
# Probe targets: a public resolver that answers echo and port 443, and a major portal's name.
$script:ProbeAddress = '223.5.5.5'
$script:DnsProbeHost = 'www.baidu.com'
$script:ProbeTimeoutMs = 1500

# Hides tunnels, virtual switches and host-side adapters of virtual machines. A guest's own
# adapter ("Microsoft Hyper-V Network Adapter") is the machine's real link and stays.
$script:VirtualAdapterPattern = '(?i)(virtual|vmware|vethernet|tap-|tailscale|radmin|zerotier|wireguard|hamachi|bluetooth|loopback|wan miniport|npcap|tap-windows|openvpn|sangfor|easyconnect)'

# SSID and signal of the first interface block of "netsh wlan show interfaces". Blanks around
# the colon never cross a line end, so an empty SSID value does not take the next line.
function Get-WlanFacts {
    param(
        $Text
    )
    $facts = [pscustomobject]@{
        ssid = $null
        signalPct = $null
    }
    if ([string]::IsNullOrWhiteSpace([string]$Text)) {
        return $facts
    }
    $ssidMatch = [regex]::Match([string]$Text, '(?im)^[ \t]*SSID[ \t]*:[ \t]*(\S.*?)[ \t]*\r?$')
    if ($ssidMatch.Success) {
        $facts.ssid = $ssidMatch.Groups[1].Value.Trim()
    }
    $signalMatch = [regex]::Match([string]$Text, '(?im):[ \t]*(\d{1,3})[ \t]*%[ \t]*\r?$')
    if ($signalMatch.Success) {
        $signal = To-IntOrNull $signalMatch.Groups[1].Value
        if ($null -ne $signal -and $signal -ge 0 -and $signal -le 100) {
            $facts.signalPct = $signal
        }
    }
    return $facts
}

function Get-WlanText {
    $netsh = Find-FirstCommandPath @('netsh.exe')
    if ($null -eq $netsh) {
        return $null
    }
    $run = Invoke-ToolCommand -FilePath $netsh -Arguments @('wlan', 'show', 'interfaces')
    if ($null -eq $run) {
        return $null
    }
    return [string]$run.Output
}

function Get-AdapterType {
    param(
        $Adapter
    )
    $name = [string]$Adapter.Name
    if ($name -match '(?i)(wi-?fi|wlan|wireless|802\.11)') {
        return [string](Get-Text 'labels.wlan')
    }
    if ([string]$Adapter.AdapterType -match '(?i)ethernet' -or $name -match '(?i)ethernet') {
        return [string](Get-Text 'labels.ethernet')
    }
    return [string](Get-Text 'labels.other')
}

# The IP-enabled configuration of an adapter: same index, else same hardware address.
function Find-AdapterConfig {
    param(
        $Adapter,
        $ConfigsByIndex,
        $Configs
    )
    $index = To-IntOrNull $Adapter.Index
    if ($null -ne $index -and $ConfigsByIndex.ContainsKey($index)) {
        return $ConfigsByIndex[$index]
    }
    $mac = [string]$Adapter.MACAddress
    foreach ($config in @($Configs)) {
        if ($null -ne $config -and [string]$config.MACAddress -eq $mac) {
            return $config
        }
    }
    return $null
}

# One report record for a kept adapter; the Wi-Fi facts are given by the caller.
function New-AdapterRecord {
    param(
        $Adapter,
        $Config
    )
    # record: NetworkAdapter
    $record = [ordered]@{
        name = [string]$Adapter.Name
        type = Get-AdapterType $Adapter
        mac = Clean-Text $Adapter.MACAddress
        ipv4 = $null
        ipv6 = $null
        gateway = $null
        dns = @()
        speedMbps = $null
        connected = $false
        ssid = $null
        signalPct = $null
    }
    if ($null -ne $Config) {
        foreach ($address in @($Config.IPAddress)) {
            $text = [string]$address
            if ([string]::IsNullOrWhiteSpace($text)) {
                continue
            }
            if ($text -match '^\d{1,3}(\.\d{1,3}){3}$') {
                if ($null -eq $record.ipv4) {
                    $record.ipv4 = $text
                }
            } elseif ($text.Contains(':') -and $null -eq $record.ipv6) {
                $record.ipv6 = $text
            }
        }
        foreach ($gateway in @($Config.DefaultIPGateway)) {
            if (-not [string]::IsNullOrWhiteSpace([string]$gateway)) {
                $record.gateway = [string]$gateway
                break
            }
        }
        $servers = New-Object 'System.Collections.Generic.List[string]'
        foreach ($server in @($Config.DNSServerSearchOrder)) {
            if (-not [string]::IsNullOrWhiteSpace([string]$server)) {
                [void]$servers.Add([string]$server)
            }
        }
        $record.dns = @($servers)
    }
    $speed = To-LongOrNull $Adapter.Speed
    if ($null -ne $speed -and $speed -gt 0 -and $speed -lt 100000000000) {
        $record.speedMbps = [long][Math]::Round($speed / 1000000.0)
    }
    $record.connected = ((To-IntOrNull $Adapter.NetConnectionStatus) -eq 2)
    return $record
}

# Echo first; the TCP connection only when the echo failed; then the name lookup. A refused
# connection or any other error is a failed probe. A probe the run's deadline leaves no time
# for is skipped and its field stays null (the section then records the skip).
function Invoke-InternetProbes {
    param(
        $Network
    )
    $limitMs = Get-SourceTimeoutMs -LimitMs $script:ProbeTimeoutMs
    if ($limitMs -gt 0) {
        $echo = $null
        try {
            $echo = Send-EchoProbe -Address $script:ProbeAddress -TimeoutMs ([int]$limitMs)
        } catch {
            $echo = $null
        }
        if ($null -ne $echo) {
            $Network.internet = $true
            $Network.latencyMs = [long]$echo
        } else {
            $limitMs = Get-SourceTimeoutMs -LimitMs $script:ProbeTimeoutMs
            if ($limitMs -gt 0) {
                $connected = $false
                try {
                    $connected = [bool](Test-TcpProbe -Address $script:ProbeAddress -Port 443 -TimeoutMs ([int]$limitMs))
                } catch {
                    $connected = $false
                }
                $Network.internet = $connected
            }
        }
    }
    $limitMs = Get-SourceTimeoutMs -LimitMs $script:ProbeTimeoutMs
    if ($limitMs -gt 0) {
        $resolved = $false
        try {
            $resolved = [bool](Test-DnsProbe -HostName $script:DnsProbeHost -TimeoutMs ([int]$limitMs))
        } catch {
            $resolved = $false
        }
        $Network.dnsOk = $resolved
    }
}
#endregion

# -- run --
#region section network
# record: NetworkInfo
$network = [ordered]@{
    adapters = @()
    internet = $null
    latencyMs = $null
    dnsOk = $null
}
$sectionTimer = Start-Timer
try {
    $configsByIndex = @{}
    foreach ($config in $netConfigsRaw) {
        if ($null -eq $config) {
            continue
        }
        $configIndex = To-IntOrNull $config.Index
        if ($null -ne $configIndex) {
            $configsByIndex[$configIndex] = $config
        }
    }
    $wlan = Get-WlanFacts (Get-WlanText)
    $wlanTaken = $false
    $wlanWord = [string](Get-Text 'labels.wlan')
    $adapterList = [System.Collections.Generic.List[object]]::new()
    foreach ($adapter in $netAdaptersRaw) {
        if ($null -eq $adapter) {
            continue
        }
        $adapterName = [string]$adapter.Name
        if ([string]::IsNullOrWhiteSpace($adapterName) -or $adapterName -match $script:VirtualAdapterPattern) {
            continue
        }
        $config = Find-AdapterConfig $adapter $configsByIndex $netConfigsRaw
        $adapterRecord = New-AdapterRecord $adapter $config
        if (-not $wlanTaken -and $adapterRecord.connected -and $adapterRecord.type -eq $wlanWord) {
            $adapterRecord.ssid = Clean-Text $wlan.ssid
            $adapterRecord.signalPct = $wlan.signalPct
            $wlanTaken = $true
        }
        [void]$adapterList.Add($adapterRecord)
    }
    $network.adapters = @($adapterList)
    Invoke-InternetProbes $network
    if ($network.internet -eq $false) {
        Add-Warn (Get-Text 'warnings.networkProbe')
    }
    if ($network.dnsOk -eq $false) {
        Add-Warn (Get-Text 'warnings.dnsProbe')
    }
} catch {
    Add-SectionFailure 'network' $_.Exception.Message
}
Stop-Timer 'network' $sectionTimer
#endregion
