# Runtime fact finders: version tables, registry and folder readers, tool commands.
BeforeDiscovery {
    # A program run as the process layer answers it.
    function New-Run {
        param($Output = '', $ErrorText = '', $ExitCode = 0)
        [pscustomobject]@{ Output = $Output; Error = $ErrorText; ExitCode = $ExitCode }
    }
}

BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"
    if (-not (Get-Command Invoke-CommandText -ErrorAction SilentlyContinue)) {
        function Invoke-CommandText { param($FilePath, $Arguments, $TimeoutMs) }
    }

    function New-Run {
        param($Output = '', $ErrorText = '', $ExitCode = 0)
        [pscustomobject]@{ Output = $Output; Error = $ErrorText; ExitCode = $ExitCode }
    }
}

Describe 'version texts' {
    It '.NET Framework release <Release> is <Version>' -TestCases @(
        @{ Release = 533320; Version = '4.8.1' }
        @{ Release = 533319; Version = '4.8' }
        @{ Release = 528040; Version = '4.8' }
        @{ Release = 461814; Version = '4.7.2' }
        @{ Release = 378389; Version = '4.5' }
        @{ Release = 378388; Version = '4.x' }
    ) {
        Get-NetFrameworkName $Release | Should -Be $Version
    }

    It 'highest of <Versions> is <Expected>' -TestCases @(
        # A release stands above its own pre-release, whichever comes first.
        @{ Versions = @('8.0.100-preview.1', '8.0.100', '7.0.400'); Expected = '8.0.100' }
        @{ Versions = @('8.0.100', '8.0.100-rc.2'); Expected = '8.0.100' }
        @{ Versions = @('9.0.0-rc.2', '9.0.0-preview.7'); Expected = '9.0.0-rc.2' }
        @{ Versions = @('8.0.100-preview.1', '8.0.99'); Expected = '8.0.100-preview.1' }
        @{ Versions = @('6.0.428', '8.0.404', '8.0.110'); Expected = '8.0.404' }
        @{ Versions = @('99.0.1150.55', '120.0.2210.144'); Expected = '120.0.2210.144' }
        @{ Versions = @('8.0', '8.0.0'); Expected = '8.0.0' }
        @{ Versions = @('', 'abc', '1'); Expected = $null }
    ) {
        Get-HighestVersionString $Versions | Should -Be $Expected
    }

    It '<New> is higher than <Old>: <Expected>' -TestCases @(
        @{ New = '8.0.100'; Old = '8.0.100-preview.1'; Expected = $true }
        @{ New = '8.0.100-preview.1'; Old = '8.0.100'; Expected = $false }
        @{ New = '14.40.33810.0'; Old = '14.38.33130.0'; Expected = $true }
        @{ New = '14.38.33130.0'; Old = '14.38.33130.0'; Expected = $false }
        @{ New = '9.0.0-rc.2'; Old = '9.0.0-preview.7'; Expected = $true }
    ) {
        Test-VersionHigher $New $Old | Should -Be $Expected
    }

    It 'dotnet --list-runtimes lines' {
        $text = "Microsoft.AspNetCore.App 8.0.11 [C:\Program Files\dotnet\shared\Microsoft.AspNetCore.App]`r`nMicrosoft.NETCore.App 6.0.36 [C:\Program Files\dotnet\shared\Microsoft.NETCore.App]`r`nMicrosoft.WindowsDesktop.App 9.0.0-rc.2.24474.3 [C:\Program Files\dotnet\shared\Microsoft.WindowsDesktop.App]`r`nnot a runtime line"
        $list = Get-DotnetRuntimeLines $text
        @($list | ForEach-Object { $_.name + '=' + $_.version }) | Should -Be @('Microsoft.AspNetCore.App=8.0.11', 'Microsoft.NETCore.App=6.0.36', 'Microsoft.WindowsDesktop.App=9.0.0-rc.2.24474.3')
    }
}

Describe 'VC++ redistributables' {
    It '<Name>' -TestCases @(
        @{ Name = 'Microsoft Visual C++ 2015-2022 Redistributable (x64) - 14.40.33810'; Version = '14.40.33810.0'; Year = '2015'; Arch = 'x64'; Kept = '14.40.33810.0' }
        @{ Name = 'Microsoft Visual C++ v14 Redistributable (x86) - 14.42.34433'; Version = $null; Year = '2015-2022'; Arch = 'x86'; Kept = '14.42.34433' }
        @{ Name = 'Microsoft Visual C++ 2008 Redistributable - x86 9.0.30729.6161'; Version = '9.0.30729.6161'; Year = '2008'; Arch = 'x86'; Kept = '9.0.30729.6161' }
        @{ Name = 'Microsoft Visual C++ 2022 X64 Minimum Runtime - 14.40.33810'; Version = '14.40.33810'; Year = $null }
        @{ Name = 'Microsoft Visual C++ 2022 X64 Additional Runtime - 14.40.33810'; Version = '14.40.33810'; Year = $null }
        @{ Name = 'Microsoft Visual C++ 2005 Redistributable'; Version = '8.0.61001'; Year = $null }
        @{ Name = 'Microsoft Visual C++ 2022 Redistributable (Arm64) - 14.40.33810'; Version = '14.40.33810.0'; Year = $null }
        @{ Name = 'Microsoft Visual C++ 2013 Redistributable (x64) - 12.0.40664'; Version = ''; Year = '2013'; Arch = 'x64'; Kept = '12.0.40664' }
    ) {
        $facts = Get-VcppFacts ([pscustomobject]@{ name = $Name; version = $Version })
        if ($null -eq $Year) {
            $facts | Should -BeNullOrEmpty
        } else {
            $facts.year | Should -Be $Year
            $facts.arch | Should -Be $Arch
            $facts.version | Should -Be $Kept
        }
    }

    It 'keeps the higher version per year and architecture, sorted by key' {
        $entries = @(
            [pscustomobject]@{ name = 'Microsoft Visual C++ 2015-2022 Redistributable (x64) - 14.38.33135'; version = '14.38.33135.0' },
            [pscustomobject]@{ name = 'Microsoft Visual C++ 2015-2022 Redistributable (x86) - 14.40.33810'; version = '14.40.33810.0' },
            [pscustomobject]@{ name = 'Microsoft Visual C++ 2015-2022 Redistributable (x64) - 14.40.33810'; version = '14.40.33810.0' },
            [pscustomobject]@{ name = 'Microsoft Visual C++ 2015-2022 Redistributable (x64) - 14.9.1'; version = '14.9.1' },
            [pscustomobject]@{ name = 'Microsoft Visual C++ 2012 Redistributable (x64) - 11.0.61030'; version = '11.0.61030.0' }
        )
        $list = Get-VcppRuntimes $entries
        @($list | ForEach-Object { $_.year + '|' + $_.arch + '=' + $_.version }) | Should -Be @('2012|x64=11.0.61030.0', '2015|x64=14.40.33810.0', '2015|x86=14.40.33810.0')
    }

    It 'warns once when no redistributable is listed' {
        $script:Warnings.Clear()
        $list = Get-VcppRuntimes @()
        $list.Count | Should -Be 0
        @($script:Warnings) | Should -Be @(Get-Text 'warnings.vcppEmpty')
    }
}

Describe 'Set-DirectXFacts' {
    It '<Name>' -TestCases @(
        @{ Name = 'D3D12 level 12_1'; Values = @{ D3D12MaxFeatureLevel = 0xC100; Version = '4.09.00.0904' }; Dll = $true; Level = '12_1'; Major = 12; D3d12 = $true; Version = '12' }
        @{ Name = 'only MaxFeatureLevel 11_0'; Values = @{ MaxFeatureLevel = 0xB000 }; Dll = $true; Level = '11_0'; Major = 11; D3d12 = $true; Version = '11' }
        @{ Name = '0xA000 is 10_0'; Values = @{ MaxFeatureLevel = 0xA000 }; Dll = $true; Level = '10_0'; Major = 10; D3d12 = $false; Version = '10' }
        @{ Name = '0xA100 is 10_1'; Values = @{ MaxFeatureLevel = 0xA100 }; Dll = $true; Level = '10_1'; Major = 10; D3d12 = $false; Version = '10' }
        @{ Name = 'no code but the DLL: unknown, not DirectX 12'; Values = @{ Version = '4.09.00.0904' }; Dll = $true; Level = $null; Major = $null; D3d12 = $null; Version = '4.09.00.0904' }
        @{ Name = 'no key at all'; Values = $null; Dll = $true; Level = $null; Major = $null; D3d12 = $null; Version = $null }
    ) {
        $directx = [ordered]@{ version = $null; major = $null; d3d12 = $null; wddm = $null; featureLevel = $null }
        $regValues = $null
        if ($null -ne $Values) {
            $regValues = [pscustomobject]$Values
        }
        Set-DirectXFacts $directx $regValues $Dll
        $directx.featureLevel | Should -Be $Level
        $directx.major | Should -Be $Major
        $directx.d3d12 | Should -Be $D3d12
        $directx.version | Should -Be $Version
        $directx.wddm | Should -BeNullOrEmpty
    }
}

Describe 'Get-Webview2Version' {
    It '<Name>' -TestCases @(
        @{ Name = 'skips the 0.0.0.0 a removed runtime leaves and takes the next key'; Pv = @('0.0.0.0', $null, '131.0.2903.112'); Folders = @(); Expected = '131.0.2903.112' }
        @{ Name = 'only 0.0.0.0 and no folder is not installed'; Pv = @($null, '0.0.0.0', ''); Folders = @(); Expected = $null }
        @{ Name = 'the highest version folder, not the first in descending text order'; Pv = @(); Folders = @('99.0.1150.55', 'SetupMetrics', '120.0.2210.144'); Expected = '120.0.2210.144' }
    ) {
        $script:PvByRoot = @{ 'HKLM:\SOFTWARE\WOW6432Node' = $Pv[0]; 'HKLM:\SOFTWARE' = $Pv[1]; 'HKCU:\SOFTWARE' = $Pv[2] }
        Mock Get-RegValue { $script:PvByRoot[($Path -replace '\\(Microsoft\\)?EdgeUpdate.*$', '')] }
        Mock Test-Path { $Folders.Count -gt 0 }
        Mock Get-ChildItem { $Folders | ForEach-Object { [pscustomobject]@{ Name = $_; PSIsContainer = $true } } }
        Get-Webview2Version | Should -Be $Expected
    }
}

Describe 'safe probing while elevated' {
    BeforeAll {
        # The user's environment points elsewhere than the system's own folders.
        $script:SavedEnv = @{}
        foreach ($name in @('SystemRoot', 'ProgramFiles', 'ProgramFiles(x86)', 'ProgramW6432', 'ComSpec')) {
            $script:SavedEnv[$name] = [Environment]::GetEnvironmentVariable($name)
        }
        # The environment as Windows sets it, or as the user set it to folders of their own.
        function Set-EnvironmentRoots {
            param([switch]$Planted)
            $programs = 'C:\Program Files'
            $env:SystemRoot = 'C:\WINDOWS'
            if ($Planted) {
                $programs = 'C:\Users\dev\AppData\Local\Temp'
                $env:SystemRoot = 'C:\Users\dev\AppData\Local\Temp\Windows'
            }
            $env:ProgramFiles = $programs
            ${env:ProgramFiles(x86)} = $programs
            $env:ProgramW6432 = $programs
        }
        Set-EnvironmentRoots -Planted
    }
    AfterAll {
        $script:Elevated = $false
        foreach ($name in $script:SavedEnv.Keys) {
            [Environment]::SetEnvironmentVariable($name, $script:SavedEnv[$name])
        }
    }
    BeforeEach {
        Mock Get-SystemFolderPath { @{ System = 'C:\WINDOWS\system32'; SystemX86 = 'C:\WINDOWS\SysWOW64' }[$Folder] }
        # A fresh run clock, so that neither the 6,5 s mark nor the run's deadline has passed.
        $script:TotalSw = [System.Diagnostics.Stopwatch]::StartNew()
        Set-EnvironmentRoots -Planted
        $script:SystemFolders = $null
        $script:Started = [System.Collections.Generic.List[string]]::new()
        Mock Start-HiddenProcess { $script:Started.Add($StartInfo.FileName + ' ' + $StartInfo.Arguments); $null }
    }

    # Only Windows' own programs start elevated: a tool in Program Files or the Windows folder
    # reads the user's configuration as much as one in the user's profile.
    It '<Path> elevated: <Allowed>' -TestCases @(
        @{ Path = 'C:\Windows\System32\wsl.exe'; Allowed = $true }
        @{ Path = 'C:\WINDOWS\SYSTEM32\powercfg.exe'; Allowed = $true }
        @{ Path = 'C:\WINDOWS\SysWOW64\cmd.exe'; Allowed = $true }
        @{ Path = 'C:\Program Files\nodejs\node.exe'; Allowed = $false }
        @{ Path = 'C:\PROGRAM FILES (X86)\Microsoft Visual Studio\Installer\vswhere.exe'; Allowed = $false }
        @{ Path = 'C:\Program Files\Common Files\Oracle\Java\javapath\java.exe'; Allowed = $false }
        @{ Path = 'C:\Program Files\Git\cmd\git.exe'; Allowed = $false }
        @{ Path = 'C:\Program Files\dotnet\dotnet.exe'; Allowed = $false }
        @{ Path = 'C:\WINDOWS\py.exe'; Allowed = $false }
        @{ Path = 'C:\WINDOWS\System32\wbem\WMIC.exe'; Allowed = $false }
        @{ Path = 'C:\Windows\Temp\php.exe'; Allowed = $false }
        @{ Path = 'C:\Windows\Tasks\VBoxManage.exe'; Allowed = $false }
        @{ Path = 'C:\Windows\tracing\node.exe'; Allowed = $false }
        @{ Path = 'C:\Windows\System32\spool\drivers\color\git.exe'; Allowed = $false }
        @{ Path = 'C:\Users\dev\AppData\Local\Temp\php\php.exe'; Allowed = $false }
        @{ Path = 'C:\Users\dev\AppData\Local\Temp\Windows\System32\powercfg.exe'; Allowed = $false }
        @{ Path = 'C:\nginx\nginx.exe'; Allowed = $false }
        @{ Path = 'C:\Program Files Evil\x.exe'; Allowed = $false }
        @{ Path = 'C:\Program Files\..\nginx\nginx.exe'; Allowed = $false }
        @{ Path = 'C:\Windows\System32\..\Temp\php.exe'; Allowed = $false }
        @{ Path = 'C:\PROGRA~1\nodejs\node.exe'; Allowed = $false }
        @{ Path = 'C:\Program Files\nodejs.\node.exe'; Allowed = $false }
        @{ Path = '\\?\C:\Program Files\nodejs\node.exe'; Allowed = $false }
        @{ Path = '\\fileserver\share\Program Files\nodejs\node.exe'; Allowed = $false }
        @{ Path = 'C:/Program Files/nodejs/node.exe'; Allowed = $false }
        @{ Path = 'node.exe'; Allowed = $false }
        @{ Path = 'C:\Users\dev\AppData\Local\Microsoft\WindowsApps\python.exe'; Allowed = $false }
        @{ Path = 'D:\tools\go\bin\go.exe'; Allowed = $false }
    ) {
        foreach ($planted in @($false, $true)) {
            Set-EnvironmentRoots -Planted:$planted
            $script:Elevated = $true
            Test-ProgramAllowed $Path | Should -Be $Allowed -Because "the environment's roots are planted: $planted"
            $script:Elevated = $false
            Test-ProgramAllowed $Path | Should -BeTrue
        }
    }

    It 'without the system''s folders nothing is allowed, whatever the environment says' {
        Mock Get-SystemFolderPath { '' }
        $script:SystemFolders = $null
        Set-EnvironmentRoots
        $script:Elevated = $true
        Test-ProgramAllowed 'C:\WINDOWS\system32\wsl.exe' | Should -BeFalse
    }

    It 'elevated, <Name> is not started; a standard run starts <Started>' -TestCases @(
        @{ Name = 'a System32 tool under a SystemRoot the user set'; Call = { Get-SystemToolOutput 'powercfg.exe' '/getactivescheme' }; ComSpec = 'C:\WINDOWS\system32\cmd.exe'; Started = 'C:\Users\dev\AppData\Local\Temp\Windows\System32\powercfg.exe /getactivescheme' }
        @{ Name = 'a batch file through a ComSpec the user set'; Call = { Invoke-CommandText 'C:\Program Files\Tool\tool.cmd' @('--version') }; ComSpec = 'C:\Users\dev\AppData\Local\Temp\cmd.exe'; Started = 'C:\Users\dev\AppData\Local\Temp\cmd.exe /d /c ""C:\Program Files\Tool\tool.cmd" --version"' }
        @{ Name = 'a batch file in Windows\Temp'; Call = { Invoke-CommandText 'C:\Windows\Temp\tool.cmd' @('--version') }; ComSpec = 'C:\WINDOWS\system32\cmd.exe'; Started = 'C:\WINDOWS\system32\cmd.exe /d /c ""C:\Windows\Temp\tool.cmd" --version"' }
        @{ Name = 'a tool in Windows\Temp'; Call = { Invoke-ToolCommand 'C:\Windows\Temp\node.exe' @('-v') }; ComSpec = 'C:\WINDOWS\system32\cmd.exe'; Started = 'C:\Windows\Temp\node.exe -v' }
        @{ Name = 'a tool in Program Files'; Call = { Invoke-ToolCommand 'C:\Program Files\Git\cmd\git.exe' @('--version') }; ComSpec = 'C:\WINDOWS\system32\cmd.exe'; Started = 'C:\Program Files\Git\cmd\git.exe --version' }
        @{ Name = 'the launcher in the Windows folder'; Call = { Invoke-ToolCommand 'C:\WINDOWS\py.exe' @('-0p') }; ComSpec = 'C:\WINDOWS\system32\cmd.exe'; Started = 'C:\WINDOWS\py.exe -0p' }
        @{ Name = 'a batch file run as a tool (never without /d)'; Call = { Invoke-ToolCommand 'C:\Program Files\Tool\tool.cmd' @('--version') }; ComSpec = 'C:\WINDOWS\system32\cmd.exe'; Started = 'C:\WINDOWS\system32\cmd.exe /d /c ""C:\Program Files\Tool\tool.cmd" --version"' }
    ) {
        $env:ComSpec = $ComSpec
        $script:Elevated = $true
        $answer = & $Call
        $script:Started.Count | Should -Be 0
        $script:Elevated = $false
        $answer = & $Call
        @($script:Started) | Should -Be @($Started)
    }

    # Both callers leave the folder to Invoke-Program: the program's own, a drive's root as "C:\".
    It '<Caller> starts <Path> in its folder' -TestCases @(
        @{ Caller = 'Invoke-CommandText'; Path = 'C:\Tools\x.exe'; Folder = 'C:\Tools' }
        @{ Caller = 'Invoke-ToolCommand'; Path = 'C:\Tools\x.exe'; Folder = 'C:\Tools' }
        @{ Caller = 'Invoke-CommandText'; Path = 'C:\x.exe'; Folder = 'C:\' }
        @{ Caller = 'Invoke-ToolCommand'; Path = 'C:\x.exe'; Folder = 'C:\' }
        @{ Caller = 'Invoke-ToolCommand'; Path = '\\srv\share\x.exe'; Folder = '\\srv\share' }
        @{ Caller = 'Invoke-CommandText'; Path = 'x.exe'; Folder = 'the Windows folder' }
        @{ Caller = 'Invoke-ToolCommand'; Path = 'x.exe'; Folder = 'the Windows folder' }
    ) {
        $script:Folders = [System.Collections.Generic.List[string]]::new()
        Mock Start-HiddenProcess { $script:Folders.Add($StartInfo.WorkingDirectory); $null }
        $answer = & $Caller $Path @('--version')
        $expected = $Folder
        if ($Folder -eq 'the Windows folder') {
            $expected = $env:SystemRoot
        }
        @($script:Folders) | Should -Be @($expected)
    }

    It 'elevated, a batch file in System32 runs through the System32 interpreter, with /d' {
        $env:ComSpec = 'C:\WINDOWS\system32\cmd.exe'
        $script:Elevated = $true
        $answer = Invoke-CommandText 'C:\WINDOWS\system32\tool.cmd' @('--version')
        @($script:Started) | Should -Be @('C:\WINDOWS\system32\cmd.exe /d /c ""C:\WINDOWS\system32\tool.cmd" --version"')
    }

    It 'elevated, <Path> is not started; its file version stands in, never for a started one' -TestCases @(
        @{ Path = 'C:\nginx\nginx.exe' }
        @{ Path = 'C:\Program Files\nginx\nginx.exe' }
    ) {
        Mock Get-FileVersionText { '1.26.2' }
        $script:Elevated = $true
        Get-ProbedVersion $Path @('-v') 'nginx/(\d+\.\d+\.\d+)' | Should -Be '1.26.2'
        $script:Started.Count | Should -Be 0
        # Started, it answers nothing here: no file version stands in for its command.
        $script:Elevated = $false
        Get-ProbedVersion $Path @('-v') 'nginx/(\d+\.\d+\.\d+)' | Should -BeNullOrEmpty
        $script:Started.Count | Should -Be 1
    }

    It 'elevated, Python from <Case> is reported by path and file version without being run' -TestCases @(
        @{ Case = 'a user-installed python.exe'; Paths = @{ 'python.exe' = 'C:\Users\dev\AppData\Local\Programs\Python\Python312\python.exe' }; Versions = @{ 'C:\Users\dev\AppData\Local\Programs\Python\Python312\python.exe' = '3.12.7' }; Shown = 'C:\Users\dev\AppData\Local\Programs\Python\Python312\python.exe'; ShownVersion = '3.12.7' }
        @{ Case = 'a per-user launcher alone'; Paths = @{ 'py.exe' = 'C:\Users\dev\AppData\Local\Programs\Python\Launcher\py.exe' }; Versions = @{ 'C:\Users\dev\AppData\Local\Programs\Python\Launcher\py.exe' = '3.12.7150.1013' }; Shown = 'C:\Users\dev\AppData\Local\Programs\Python\Launcher\py.exe'; ShownVersion = '3.12.7150.1013' }
        @{ Case = 'a per-user launcher beside the Store alias'; Paths = @{ 'py.exe' = 'C:\Users\dev\AppData\Local\Programs\Python\Launcher\py.exe'; 'python.exe' = 'C:\Users\dev\AppData\Local\Microsoft\WindowsApps\python.exe' }; Versions = @{ 'C:\Users\dev\AppData\Local\Programs\Python\Launcher\py.exe' = '3.12.7150.1013' }; Shown = 'C:\Users\dev\AppData\Local\Programs\Python\Launcher\py.exe'; ShownVersion = '3.12.7150.1013' }
        @{ Case = 'the Windows folder''s launcher and python.exe in Program Files'; Paths = @{ 'py.exe' = 'C:\WINDOWS\py.exe'; 'python.exe' = 'C:\Program Files\Python312\python.exe' }; Versions = @{ 'C:\Program Files\Python312\python.exe' = '3.12.8'; 'C:\WINDOWS\py.exe' = '3.12.8' }; Shown = 'C:\Program Files\Python312\python.exe'; ShownVersion = '3.12.8' }
        @{ Case = 'the Store alias alone (no Python)'; Paths = @{ 'python.exe' = 'C:\Users\dev\AppData\Local\Microsoft\WindowsApps\python.exe' }; Versions = @{}; Shown = $null; ShownVersion = $null }
    ) {
        $script:Elevated = $true
        Mock Get-CommandSource { $Paths[$Name] }
        Mock Get-FileVersionText { $Versions[[string]$Path] }
        $python = Get-PythonTool
        $python.path | Should -Be $Shown
        $python.version | Should -Be $ShownVersion
        $script:Started.Count | Should -Be 0
    }

    It 'elevated, a dotnet in <Folder> is not started; its own folders name its runtimes' -TestCases @(
        @{ Folder = 'C:\Users\dev\AppData\Local\Microsoft\dotnet' }
        @{ Folder = 'C:\Program Files\dotnet' }
    ) {
        $dotnet = $Folder + '\dotnet.exe'
        $script:Warnings.Clear()
        $script:Elevated = $true
        Mock Get-SharedRuntimes { $list = [System.Collections.Generic.List[object]]::new(); if ($Shared -eq ($Folder + '\shared')) { $list.Add((New-DotnetRuntime 'Microsoft.NETCore.App' '9.0.0')) }; , $list }
        $runtimes = Get-DotnetRuntimes $dotnet
        @($runtimes | ForEach-Object { $_.name + ' ' + $_.version }) | Should -Be @('Microsoft.NETCore.App 9.0.0')
        $script:Started.Count | Should -Be 0
        $script:Warnings.Count | Should -Be 0
        # A dotnet that is started and answers nothing still falls back to the machine's folder.
        $script:Elevated = $false
        $runtimes = Get-DotnetRuntimes $dotnet
        Should -Invoke Get-SharedRuntimes -Times 1 -ParameterFilter { $Shared -eq 'C:\Program Files\dotnet\shared' }
        $script:Warnings.Count | Should -Be 1
    }

    It 'elevated, a wsl.exe outside the system''s folders is not started; its file version stands in' {
        $script:Elevated = $true
        Mock Get-CommandSource { if ($Name -eq 'wsl.exe') { 'C:\Users\dev\AppData\Local\Microsoft\WindowsApps\wsl.exe' } }
        Mock Get-FileVersionText { '2.3.26.0' }
        $wsl = [ordered]@{ installed = $null; version = $null; distros = @() }
        Set-WslFacts $wsl @()
        $wsl.version | Should -Be '2.3.26.0'
        $wsl.installed | Should -BeTrue
        $script:Started.Count | Should -Be 0
    }
}

Describe 'tools found elevated on the PATH Windows records for the user' {
    BeforeAll {
        $script:MachineKey = 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
        $script:UserKey = 'HKCU:\Environment'
    }
    AfterAll {
        $script:Elevated = $false
        $script:RecordedPath = $null
    }
    BeforeEach {
        $script:TotalSw = [System.Diagnostics.Stopwatch]::StartNew()
        $script:RecordedPath = $null
        $script:Elevated = $true
        # The elevated PowerShell's own PATH finds none of the user's tools.
        Mock Get-Command { }
        Mock Get-RegValue { $script:Values[$Path + '|' + $Name] }
        Mock Test-Path { $script:Present -contains $LiteralPath }
    }

    It '<Case>' -TestCases @(
        @{ Case = 'the machine''s Path before the user''s, as Windows joins them'; Values = @{ 'M|Path' = 'C:\WINDOWS\system32;C:\Program Files\nodejs\'; 'U|Path' = 'C:\Users\dev\AppData\Roaming\nvm\v22.12.0' }; Present = @('C:\Users\dev\AppData\Roaming\nvm\v22.12.0\node.exe', 'C:\Program Files\nodejs\node.exe'); Found = 'C:\Program Files\nodejs\node.exe' }
        @{ Case = 'a variable the process lacks, from the machine''s variables'; Values = @{ 'M|Path' = 'C:\WINDOWS\system32;%NVM_SYMLINK%'; 'M|NVM_SYMLINK' = 'C:\Program Files\nodejs' }; Present = @('C:\Program Files\nodejs\node.exe'); Found = 'C:\Program Files\nodejs\node.exe' }
        @{ Case = 'the user''s value of a variable before the machine''s'; Values = @{ 'U|Path' = '"%TOOLS%\node"'; 'U|TOOLS' = 'D:\tools'; 'M|TOOLS' = 'C:\tools' }; Present = @('C:\tools\node\node.exe', 'D:\tools\node\node.exe'); Found = 'D:\tools\node\node.exe' }
        @{ Case = 'a network share or a name no one sets is not looked in'; Values = @{ 'U|Path' = '\\fileserver\tools;%NOWHERE%\bin;.\bin' }; Present = @('\\fileserver\tools\node.exe', '%NOWHERE%\bin\node.exe', '.\bin\node.exe'); Found = $null }
    ) {
        $script:Values = @{}
        foreach ($key in $Values.Keys) {
            $script:Values[($key -replace '^M\|', ($script:MachineKey + '|') -replace '^U\|', ($script:UserKey + '|'))] = $Values[$key]
        }
        $script:Present = $Present
        Get-CommandSource 'node.exe' | Should -Be $Found
        $script:Elevated = $false
        Get-CommandSource 'node.exe' | Should -BeNullOrEmpty -Because 'a standard run finds programs on its own PATH only'
    }
}

Describe 'tools on the PATH' {
    BeforeEach {
        $script:Runs = @{}
        $script:Paths = @{}
        Mock Get-CommandSource { $script:Paths[$Name] }
        Mock Invoke-Program { $script:Runs[[IO.Path]::GetFileName(($FilePath -replace '\\', '/')) + ' ' + $ArgumentText] }
    }

    It 'Python from the launcher list: tag and path without the default marker' {
        $script:Paths['py.exe'] = 'C:\Windows\py.exe'
        $script:Runs['py.exe -0p'] = New-Run " -V:3.12 *        C:\Program Files\Python312\python.exe`r`n -V:3.8           C:\Python38\python.exe`r`n"
        $python = Get-PythonTool
        $python.version | Should -Be '3.12'
        $python.path | Should -Be 'C:\Program Files\Python312\python.exe'
    }

    It 'an older launcher falls back to python.exe, version from standard error' {
        $script:Paths['py.exe'] = 'C:\Windows\py.exe'
        $script:Paths['python.exe'] = 'C:\Python27\python.exe'
        $script:Runs['py.exe -0p'] = New-Run " -3.8-64 *`r`n -2.7-64`r`n"
        $script:Runs['python.exe --version'] = New-Run '' 'Python 2.7.18'
        (Get-PythonTool).version | Should -Be '2.7.18'
    }

    It 'the Store alias python.exe that prints no version is no Python' {
        $script:Paths['python.exe'] = 'C:\Users\dev\AppData\Local\Microsoft\WindowsApps\python.exe'
        $script:Runs['python.exe --version'] = New-Run '' 'Python was not found; run without arguments to install from the Microsoft Store, or disable this shortcut from Settings > Apps > Advanced app settings > App execution aliases.' 9009
        Get-PythonTool | Should -BeNullOrEmpty
    }

    It 'Node, Git and Java versions' {
        $script:Paths['node.exe'] = 'C:\Program Files\nodejs\node.exe'
        $script:Paths['git.exe'] = 'C:\Program Files\Git\cmd\git.exe'
        $script:Paths['java.exe'] = 'C:\Program Files\Common Files\Oracle\Java\javapath\java.exe'
        $script:Runs['node.exe -v'] = New-Run "v20.18.1`r`n"
        $script:Runs['git.exe --version'] = New-Run "git version 2.47.1.windows.1`n"
        $script:Runs['java.exe -version'] = New-Run '' "java version `"1.8.0_431`"`r`nJava(TM) SE Runtime Environment (build 1.8.0_431-b10)"
        Mock Get-ChildItem { }
        (Get-NodeTool).version | Should -Be '20.18.1'
        (Get-GitTool).version | Should -Be '2.47.1.windows.1'
        $java = @(Get-JavaTools)
        $java.Count | Should -Be 1
        $java[0].version | Should -Be '1.8.0_431'
        $java[0].source | Should -Be 'path'
    }

    It 'a version command that fails or times out leaves <Tool> without a version, kept with its path' -TestCases @(
        @{ Tool = 'Node.js'; Program = 'node.exe'; Path = 'C:\Program Files\nodejs\node.exe' }
        @{ Tool = 'Git'; Program = 'git.exe'; Path = 'C:\Program Files\Git\cmd\git.exe' }
        @{ Tool = 'Java'; Program = 'java.exe'; Path = 'C:\Program Files\Common Files\Oracle\Java\javapath\java.exe' }
    ) {
        # No recorded run: the program helper answers null, as for a failure, a time-out or the
        # deadline. The file's version must not stand in for the command's answer.
        $script:Paths[$Program] = $Path
        Mock Get-FileVersionText { '99.1.2' }
        Mock Get-ChildItem { }
        $record = switch ($Tool) {
            'Node.js' { Get-NodeTool }
            'Git' { Get-GitTool }
            'Java' { @(Get-JavaTools)[0] }
        }
        $record.name | Should -Be $Tool
        $record.path | Should -Be $Path
        $null -eq $record.version | Should -BeTrue
        Should -Invoke Invoke-Program -Times 1 -Exactly
    }
}

Describe 'Set-WslFacts' {
    BeforeEach {
        $script:Warnings.Clear()
        $script:Runs = @{}
        Mock Get-CommandSource { if ($Name -eq 'wsl.exe') { 'C:\Windows\System32\wsl.exe' } }
        Mock Invoke-Program { $script:Runs[$ArgumentText] }
        $script:Wsl = [ordered]@{ installed = $null; version = $null; distros = @() }
    }

    It '<Name>' -TestCases @(
        @{ Name = 'two distributions'; Version = (New-Run "WSL version: 2.3.26.0`r`nKernel version: 5.15.167.4-1`r`n"); List = (New-Run "Ubuntu-22.04`r`ndocker-desktop`r`n"); Services = @('wslservice'); Installed = $true; WslVersion = '2.3.26.0'; Distros = @('Ubuntu-22.04', 'docker-desktop'); Warned = $false }
        @{ Name = 'installed without distributions'; Version = (New-Run "WSL version: 2.3.26.0`r`n"); List = (New-Run "Windows Subsystem for Linux has no installed distributions.`r`n" '' -1); Services = @('wslservice'); Installed = $true; WslVersion = '2.3.26.0'; Distros = @(); Warned = $true }
        @{ Name = 'only the inbox installer'; Version = (New-Run "The Windows Subsystem for Linux is not installed. You can install by running 'wsl.exe --install'.`r`n" '' 1); List = (New-Run "The Windows Subsystem for Linux is not installed.`r`n" '' 1); Services = @('w32time'); Installed = $false; WslVersion = $null; Distros = @(); Warned = $false }
        @{ Name = 'old inbox WSL without --version'; Version = (New-Run "Usage: wsl.exe [Argument]`r`n" '' -1); List = (New-Run "Ubuntu`r`n"); Services = @('lxssmanager'); Installed = $true; WslVersion = $null; Distros = @('Ubuntu'); Warned = $false }
    ) {
        $script:Runs['--version'] = $Version
        $script:Runs['-l -q'] = $List
        Set-WslFacts $script:Wsl $Services
        $script:Wsl.installed | Should -Be $Installed
        $script:Wsl.version | Should -Be $WslVersion
        @($script:Wsl.distros) | Should -Be $Distros
        ($script:Warnings.Count -gt 0) | Should -Be $Warned
        Should -Invoke Invoke-Program -Times 2 -Exactly -ParameterFilter { $Encoding.WebName -eq 'utf-16' }
    }

    It 'no wsl.exe: not installed, nothing run' {
        Mock Get-CommandSource { $null }
        Set-WslFacts $script:Wsl @()
        $script:Wsl.installed | Should -BeFalse
        Should -Invoke Invoke-Program -Times 0 -Exactly
    }
}
