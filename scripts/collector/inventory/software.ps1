#region software helpers
# Every uninstall key with a display name, from the three roots in order.
function Get-UninstallEntries {
    $roots = @(
        'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall',
        'HKLM:\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall',
        'HKCU:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
    )
    $entries = [System.Collections.Generic.List[object]]::new()
    foreach ($root in $roots) {
        # A long walk (thousands of entries on some PCs): it stops at the run's deadline.
        if (-not (Test-TimeLeft)) {
            break
        }
        foreach ($key in @(Get-ChildItem -LiteralPath $root -ErrorAction SilentlyContinue)) {
            if ($null -eq $key) {
                continue
            }
            if (-not (Test-TimeLeft)) {
                break
            }
            $values = Get-RegItem -Path ($root + '\' + [string]$key.PSChildName)
            if ($null -eq $values -or [string]::IsNullOrWhiteSpace([string]$values.DisplayName)) {
                continue
            }
            $entry = [pscustomobject]@{
                name = [string]$values.DisplayName
                version = Clean-Text $values.DisplayVersion
                location = Clean-Text $values.InstallLocation
            }
            [void]$entries.Add($entry)
        }
    }
    return , $entries
}

# Uninstall entries that are parts of a product rather than the product itself.
$script:UninstallNoise = '(?i)(update|component|helper|telemetry|localization|redistributable|language pack|click-to-run)'

$script:SoftwareCategoryOrder = @{ database = 0; container = 1; webServer = 2; language = 3; devTool = 4; common = 5 }

# The notable programs, in the order they are looked for. A rule names how to find the program
# (reg: uninstall name, regNot: uninstall names that are not it, svc: service key, proc: process,
# exe with dirs: executable) and how to tell more (vargs/vregex: version command, versionFromPath,
# port, svcInstance, versionInName, displayText).
$script:SoftwareRules = @(
    @{ name = 'MySQL'; category = 'database'; reg = '^MySQL Server'; svc = '^mysql'; proc = '^mysqld'; exe = @('mysqld.exe'); port = '3306'; vargs = @('--version'); vregex = 'Ver\s+(\d+\.\d+\.\d+)'; versionInName = $true },
    # mysqld.exe belongs to MySQL as well; MariaDB's own server binary tells the two apart.
    @{ name = 'MariaDB'; category = 'database'; reg = 'MariaDB'; svc = '^mariadb'; proc = '^mariadbd'; exe = @('mariadbd.exe'); port = '3306'; vargs = @('--version'); vregex = 'Ver\s+(\d+\.\d+\.\d+)'; versionInName = $true },
    @{ name = 'PostgreSQL'; category = 'database'; reg = 'PostgreSQL'; svc = '^postgresql'; proc = '^postgres'; exe = @('psql.exe'); port = '5432' },
    @{ name = 'Redis'; category = 'database'; reg = '^Redis'; svc = '^redis'; proc = '^redis-server'; exe = @('redis-server.exe'); port = '6379' },
    @{ name = 'MongoDB'; category = 'database'; reg = '^MongoDB'; svc = '^mongodb'; proc = '^mongod'; exe = @('mongod.exe'); port = '27017' },
    # Only the server product itself: Native Client, Management Studio, language services and
    # other tools carry "Microsoft SQL Server" at the start of their names too.
    @{ name = 'SQL Server'; category = 'database'; reg = '^Microsoft SQL Server \d{4}( \((32|64)-bit\))?$'; svc = '^mssql'; proc = '^sqlservr'; exe = @('sqlservr.exe'); port = '1433'; svcInstance = $true },
    @{ name = 'SQLite'; category = 'database'; exe = @('sqlite3.exe'); vargs = @('--version'); vregex = '(\d+\.\d+\.\d+)' },
    @{ name = 'Docker Desktop'; category = 'container'; reg = '^Docker Desktop'; svc = '^com\.docker'; proc = 'docker desktop|com\.docker\.backend'; exe = @('docker.exe') },
    @{ name = 'Podman'; category = 'container'; reg = 'Podman'; exe = @('podman.exe'); vargs = @('--version'); vregex = '(\d+\.\d+\.\d+)' },
    # The host side only: Guest Additions (VBoxService, VBoxTray) run inside a VirtualBox guest.
    @{ name = 'VirtualBox'; category = 'container'; reg = 'Oracle (VM )?VirtualBox'; regNot = 'Guest Additions'; svc = '^(vboxsds|vboxsup)$'; proc = '^(virtualbox|virtualboxvm|vboxsvc|vboxsds|vboxheadless)$'; exe = @('VBoxManage.exe'); vargs = @('--version'); vregex = '(\d+\.\d+\.\d+)' },
    @{ name = 'VMware Workstation'; category = 'container'; reg = 'VMware (Workstation|Player)'; svc = '^vmware'; proc = '^vmware'; exe = @('vmware.exe') },
    @{ name = 'nginx'; category = 'webServer'; proc = '^nginx'; exe = @('nginx.exe'); dirs = @('C:\nginx'); vargs = @('-v'); vregex = 'nginx/(\d+\.\d+\.\d+)' },
    @{ name = 'Apache'; category = 'webServer'; reg = 'Apache (HTTP|2\.4)'; proc = '^httpd'; exe = @('httpd.exe'); dirs = @('C:\Apache24', 'C:\xampp\apache', 'C:\xampp\apache\bin'); vargs = @('-v'); vregex = 'Apache/(\d+\.\d+\.\d+)' },
    @{ name = 'PHP'; category = 'language'; exe = @('php.exe'); vargs = @('-v'); vregex = 'PHP (\d+\.\d+\.\d+)' },
    @{ name = 'Go'; category = 'language'; exe = @('go.exe'); vargs = @('version'); vregex = 'go(\d+\.\d+(?:\.\d+)?)' },
    @{ name = 'Rust'; category = 'language'; exe = @('rustc.exe'); vargs = @('--version'); vregex = 'rustc (\d+\.\d+\.\d+)' },
    @{ name = 'Ruby'; category = 'language'; exe = @('ruby.exe'); vargs = @('-v'); vregex = 'ruby (\d+\.\d+\.\d+)' },
    @{ name = 'Perl'; category = 'language'; exe = @('perl.exe'); vargs = @('-v'); vregex = 'v(\d+\.\d+\.\d+)' },
    @{ name = 'GCC (MinGW)'; category = 'language'; exe = @('gcc.exe'); vargs = @('--version'); vregex = '(\d+\.\d+\.\d+)' },
    @{ name = 'Maven'; category = 'devTool'; exe = @('mvn.cmd', 'mvn.bat'); dirs = @('C:\Program Files\apache-maven'); versionFromPath = 'maven[-_]?(\d+\.\d+\.\d+)' },
    @{ name = 'Gradle'; category = 'devTool'; exe = @('gradle.bat', 'gradle.cmd'); dirs = @('C:\Gradle'); versionFromPath = 'gradle[-_]?(\d+\.\d+(?:\.\d+)?)' },
    @{ name = 'VS Code'; category = 'devTool'; reg = 'Microsoft Visual Studio Code'; proc = '^code$'; exe = @('code.cmd', 'code.exe'); dirs = @('D:\Microsoft VS Code', 'C:\Program Files\Microsoft VS Code') },
    @{ name = 'Navicat'; category = 'devTool'; reg = 'Navicat' },
    @{ name = 'DBeaver'; category = 'devTool'; reg = 'DBeaver' },
    @{ name = 'Steam'; category = 'common'; reg = '^Steam$' },
    @{ name = 'WPS Office'; category = 'common'; reg = '^WPS Office' },
    @{ name = 'QQ'; category = 'common'; reg = '^QQ$' },
    @{ name = 'PotPlayer'; category = 'common'; reg = 'PotPlayer' },
    @{ name = 'OBS Studio'; category = 'common'; reg = '^OBS Studio' },
    @{ name = 'WeChat'; category = 'common'; reg = 'WeChat|\u5FAE\u4FE1'; displayText = (Get-Text 'software.names.wechat') },
    @{ name = 'NetEase CloudMusic'; category = 'common'; reg = 'CloudMusic|\u7F51\u6613\u4E91\u97F3\u4E50'; displayText = (Get-Text 'software.names.netease') }
)

function Register-Software {
    param(
        [string]$Name,
        $Version,
        $Path,
        [string]$Category,
        $Source,
        $Running,
        $Detail,
        [string]$Key = ''
    )
    if ([string]::IsNullOrWhiteSpace($Name)) {
        return
    }
    if ($null -eq $script:SoftwareItems) {
        $script:SoftwareItems = [System.Collections.Generic.List[object]]::new()
    }
    if ($null -eq $script:SoftwareSeen) {
        $script:SoftwareSeen = @{}
    }
    $dedupe = $Name.ToLowerInvariant()
    if (-not [string]::IsNullOrWhiteSpace($Key)) {
        $dedupe = $Key.ToLowerInvariant()
    }
    $cleanVersion = Clean-Text $Version
    if ($null -ne $cleanVersion -and $cleanVersion -match '^[vV](\d.*)$') {
        $cleanVersion = $Matches[1]
    }
    $cleanPath = Clean-Text $Path
    $cleanDetail = Clean-Text $Detail
    if ($script:SoftwareSeen.ContainsKey($dedupe)) {
        $known = $script:SoftwareSeen[$dedupe]
        if ($null -eq $known.version -and $null -ne $cleanVersion) {
            $known.version = $cleanVersion
        }
        if ($null -eq $known.path -and $null -ne $cleanPath) {
            $known.path = $cleanPath
        }
        if ($null -eq $known.running -and $null -ne $Running) {
            $known.running = $Running
        }
        if ($null -eq $known.detail -and $null -ne $cleanDetail) {
            $known.detail = $cleanDetail
        }
        return
    }
    # record: SoftwareItem
    $item = [ordered]@{
        name = $Name
        version = $cleanVersion
        path = $cleanPath
        category = $Category
        source = $Source
        running = $Running
        detail = $cleanDetail
    }
    $script:SoftwareSeen[$dedupe] = $item
    [void]$script:SoftwareItems.Add($item)
}

# The first uninstall entry whose name matches a pattern and is no part of another product.
function Find-UninstallEntry {
    param(
        $Entries,
        [string]$Pattern,
        [string]$NotPattern = ''
    )
    foreach ($entry in @($Entries)) {
        if ($null -eq $entry) {
            continue
        }
        $name = [string]$entry.name
        if ($name -match $Pattern -and $name -notmatch $script:UninstallNoise) {
            if ($NotPattern.Length -gt 0 -and $name -match $NotPattern) {
                continue
            }
            return $entry
        }
    }
    return $null
}

# What one rule finds, or null: display name, version, path, source, running flag and detail.
function Find-RuleSoftware {
    param(
        $Rule,
        $Entries,
        $ServiceNames,
        $ProcessNames
    )
    $entry = $null
    if ($Rule.ContainsKey('reg')) {
        $notPattern = ''
        if ($Rule.ContainsKey('regNot')) {
            $notPattern = [string]$Rule.regNot
        }
        $entry = Find-UninstallEntry $Entries $Rule.reg $notPattern
    }
    $exePath = $null
    if ($Rule.ContainsKey('exe')) {
        $dirs = @()
        if ($Rule.ContainsKey('dirs')) {
            $dirs = $Rule.dirs
        }
        $exePath = Find-FirstCommandPath $Rule.exe $dirs
    }
    $service = $null
    if ($Rule.ContainsKey('svc')) {
        foreach ($name in @($ServiceNames)) {
            if ($name -match $Rule.svc) {
                $service = $name
                break
            }
        }
    }
    $processFound = $false
    if ($Rule.ContainsKey('proc')) {
        foreach ($name in @($ProcessNames)) {
            if ($name -match $Rule.proc) {
                $processFound = $true
                break
            }
        }
    }
    if ($null -eq $entry -and $null -eq $exePath -and $null -eq $service -and -not $processFound) {
        return $null
    }

    $version = $null
    if ($null -ne $entry) {
        $version = $entry.version
    }
    if ($null -eq $version -and $null -ne $exePath -and $Rule.ContainsKey('vargs')) {
        $version = Get-ProbedVersion $exePath $Rule.vargs $Rule.vregex
    } elseif ($null -eq $version -and $null -ne $exePath -and $Rule.ContainsKey('versionFromPath')) {
        $fromPath = [regex]::Match($exePath, [string]$Rule.versionFromPath, [System.Text.RegularExpressions.RegexOptions]::IgnoreCase)
        if ($fromPath.Success) {
            $version = $fromPath.Groups[1].Value
        }
    }
    $path = $exePath
    if ($null -eq $path -and $null -ne $entry) {
        $path = $entry.location
    }
    $running = $null
    if ($processFound) {
        $running = $true
    } elseif ($null -ne $service) {
        $running = $false
    }
    $name = [string]$Rule.name
    if ($Rule.ContainsKey('displayText') -and -not [string]::IsNullOrWhiteSpace([string]$Rule.displayText)) {
        $name = [string]$Rule.displayText
    }
    if ($Rule.ContainsKey('versionInName')) {
        $majorMinor = [regex]::Match([string]$version, '^(\d+)\.(\d+)')
        if ($majorMinor.Success) {
            $name = $name + ' ' + $majorMinor.Groups[1].Value + '.' + $majorMinor.Groups[2].Value
        }
    }
    $detail = $null
    if ($Rule.ContainsKey('svcInstance') -and $null -ne $service) {
        $detail = (Get-Text 'software.details.instance') -f $service.ToUpperInvariant()
    } elseif ($Rule.ContainsKey('port')) {
        $detail = (Get-Text 'software.details.port') -f [string]$Rule.port
    }
    $source = 'registry'
    if ($null -eq $entry -and $null -ne $exePath) {
        $source = 'path'
    } elseif ($null -eq $entry -and $null -ne $service) {
        $source = 'service'
    }
    return [pscustomobject]@{
        name = $name
        version = $version
        path = $path
        source = $source
        running = $running
        detail = $detail
    }
}

# Engine version of a running Docker Desktop, else the client's version, as the item's detail.
function Set-DockerDetail {
    $item = $null
    if ($null -ne $script:SoftwareSeen -and $script:SoftwareSeen.ContainsKey('docker desktop')) {
        $item = $script:SoftwareSeen['docker desktop']
    }
    if ($null -eq $item) {
        return
    }
    $docker = $null
    if ([string]$item.path -match '(?i)docker\.exe$') {
        $docker = [string]$item.path
    } else {
        $docker = Find-FirstCommandPath @('docker.exe')
    }
    if ($null -eq $docker) {
        return
    }
    # Only a client that is started can ask the engine; one that may not be started shows its
    # file version as the client's below.
    $engine = $null
    if ($item.running -eq $true) {
        $engine = Get-ProbedVersion $docker @('version', '--format', '{{.Server.Version}}') '(\d+\.\d+\.\d+)' -NoStandIn
    }
    if ($null -ne $engine) {
        $item.detail = (Get-Text 'software.details.engine') -f $engine
        return
    }
    $client = Get-ProbedVersion $docker @('--version') '(\d+\.\d+\.\d+)'
    if ($null -ne $client) {
        $item.detail = (Get-Text 'software.details.client') -f $client
    }
}

# The installed-software list: the rules first, then the facts that need their own steps.
function Find-InstalledSoftware {
    param(
        $Entries,
        $ServiceNames,
        $DotnetPath
    )
    $script:SoftwareItems = [System.Collections.Generic.List[object]]::new()
    $script:SoftwareSeen = @{}
    $processNames = Get-ProcessNameSnapshot
    $sdks = Get-DotnetSdkVersions $DotnetPath
    $visualStudio = Get-VisualStudioFacts $Entries

    foreach ($rule in $script:SoftwareRules) {
        # Each rule walks the uninstall entries, the services and the processes.
        if (-not (Test-TimeLeft)) {
            break
        }
        $found = Find-RuleSoftware $rule $Entries $ServiceNames $processNames
        if ($null -ne $found) {
            Register-Software -Name $found.name -Version $found.version -Path $found.path -Category $rule.category -Source $found.source -Running $found.running -Detail $found.detail
        }
    }

    $systemRoot = ([string]$env:SystemRoot).TrimEnd('\')
    $sqliteDll = $systemRoot + '\System32\winsqlite3.dll'
    if (-not $script:SoftwareSeen.ContainsKey('sqlite') -and $systemRoot.Length -gt 0 -and (Test-TimeLeft) -and (Test-Path -LiteralPath $sqliteDll -PathType Leaf)) {
        Register-Software -Name 'SQLite' -Version $null -Path $sqliteDll -Category 'database' -Source 'dir' -Running $null -Detail (Get-Text 'software.details.sqliteDll')
    }
    if (-not $script:SoftwareSeen.ContainsKey('iis') -and @($ServiceNames) -contains 'w3svc') {
        $workerRuns = @($processNames) -contains 'w3wp'
        Register-Software -Name 'IIS' -Version $null -Path ($systemRoot + '\System32\inetsrv') -Category 'webServer' -Source 'service' -Running $workerRuns -Detail 'W3SVC'
    }
    if ($sdks.Count -gt 0) {
        $sorted = @($sdks | Sort-Object)
        $sdkDetail = (Get-Text 'software.details.sdkCount') -f [string]$sdks.Count, ($sorted -join ', ')
        Register-Software -Name '.NET SDK' -Version (Get-HighestVersionString $sdks) -Path (Get-DotnetFolder $DotnetPath) -Category 'language' -Source 'command' -Running $null -Detail $sdkDetail
    }
    if ($null -ne $visualStudio.version) {
        Register-Software -Name (Get-VisualStudioName $visualStudio.version) -Version $visualStudio.version -Path $visualStudio.path -Category 'devTool' -Source 'command' -Running $null -Detail $null -Key 'visualstudio'
        $vsPath = [string]$visualStudio.path
        if ($vsPath.Length -gt 0) {
            $msbuild = $vsPath.TrimEnd('\') + '\MSBuild\Current\Bin\MSBuild.exe'
            if ((Test-TimeLeft) -and (Test-Path -LiteralPath $msbuild -PathType Leaf)) {
                Register-Software -Name 'MSBuild' -Version (Get-MsBuildVersion $msbuild) -Path $msbuild -Category 'language' -Source 'dir' -Running $null -Detail (Get-Text 'software.details.withVisualStudio')
            }
        }
    }
    foreach ($entry in @($Entries)) {
        if ($null -eq $entry) {
            continue
        }
        if (-not (Test-TimeLeft)) {
            break
        }
        $product = Get-JetBrainsProduct $entry.name
        if ($null -ne $product) {
            Register-Software -Name $product -Version $entry.version -Path $entry.location -Category 'devTool' -Source 'registry' -Running $null -Detail $null -Key ('jetbrains-' + $product.ToLowerInvariant())
        }
    }
    $office = Find-UninstallEntry $Entries '(?i)^Microsoft (Office|365)'
    if ($null -ne $office) {
        Register-Software -Name 'Microsoft Office' -Version $office.version -Path $office.location -Category 'common' -Source 'registry' -Running $null -Detail $null
    }
    Set-DockerDetail

    $order = $script:SoftwareCategoryOrder
    $sortedItems = @($script:SoftwareItems | Sort-Object -Property @{ Expression = { $order[[string]$_.category] } }, @{ Expression = { [string]$_.name } })
    return , $sortedItems
}
#endregion
