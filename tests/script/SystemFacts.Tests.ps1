# Fact finders and rules of the system, motherboard, security and activation parts, called on
# tables of what Windows would answer.
BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"

    # Stand-ins for the System32 tools (run through the program helper) and the Windows-only
    # cmdlet these finders call.
    function Get-ToolAnswer {
        param([string]$FilePath, [string]$ArgumentText)
        $script:ToolCalls += ,@($FilePath, $ArgumentText)
        $leaf = ($FilePath -split '\\')[-1]
        if ($script:FailingTools -contains $leaf) {
            return $null
        }
        $lines = $script:ToolLines[$leaf]
        return [pscustomobject]@{ Output = (@($lines) -join "`r`n"); Error = 'ignored'; ExitCode = 0 }
    }
    function Confirm-SecureBootUEFI {
        [CmdletBinding()]
        param()
        $script:ConfirmCalls += 1
        if ($script:ConfirmAnswer -is [string]) {
            throw $script:ConfirmAnswer
        }
        return $script:ConfirmAnswer
    }

    $script:TextOf = @{
        balanced = Get-Text 'labels.planBalanced'
        high = Get-Text 'labels.planHighPerformance'
        saver = Get-Text 'labels.planPowerSaver'
        ultimate = Get-Text 'labels.planUltimate'
        custom = Get-Text 'labels.customPowerPlan'
    }
}

Describe 'Get-FirmwareMode' {
    BeforeEach {
        $script:savedFirmwareType = $env:firmware_type
        $script:FailingTools = @()
        $script:ToolLines = @{}
        $script:ToolCalls = @()
        Mock Invoke-Program { Get-ToolAnswer $FilePath $ArgumentText }
    }
    AfterEach {
        $env:firmware_type = $script:savedFirmwareType
    }

    # Elevated, the variable is skipped: it is no part of the environment Windows gives a
    # process, only a user sets it.
    It 'gives <Expected> for firmware_type "<EnvValue>", SecureBoot key <Key>, bcdedit <Loader>, elevated <Admin>' -TestCases @(
        @{ EnvValue = 'UEFI'; Key = $false; Loader = 'none'; Admin = $false; Expected = 'UEFI' }
        @{ EnvValue = 'Legacy'; Key = $true; Loader = 'none'; Admin = $false; Expected = 'Legacy' }
        @{ EnvValue = ''; Key = $true; Loader = 'winload.exe'; Admin = $false; Expected = 'UEFI' }
        @{ EnvValue = ''; Key = $false; Loader = 'winload.efi'; Admin = $false; Expected = 'UEFI' }
        @{ EnvValue = ''; Key = $false; Loader = 'winload.exe'; Admin = $false; Expected = 'Legacy' }
        @{ EnvValue = ''; Key = $false; Loader = 'denied'; Admin = $false; Expected = $null }
        @{ EnvValue = ''; Key = $false; Loader = 'fails'; Admin = $false; Expected = $null }
        @{ EnvValue = 'UEFI'; Key = $false; Loader = 'winload.exe'; Admin = $true; Expected = 'Legacy' }
        @{ EnvValue = 'Legacy'; Key = $true; Loader = 'none'; Admin = $true; Expected = 'UEFI' }
        @{ EnvValue = 'UEFI'; Key = $false; Loader = 'fails'; Admin = $true; Expected = $null }
    ) {
        $env:firmware_type = $EnvValue
        $script:KeyPresent = $Key
        Mock Test-Path { $script:KeyPresent -and $LiteralPath -eq 'HKLM:\SYSTEM\CurrentControlSet\Control\SecureBoot' }
        switch ($Loader) {
            'winload.efi' { $script:ToolLines['bcdedit.exe'] = @('identifier              {current}', 'path                    \WINDOWS\system32\winload.efi') }
            'winload.exe' { $script:ToolLines['bcdedit.exe'] = @('identifier              {current}', 'path                    \Windows\system32\winload.exe') }
            'denied' { $script:ToolLines['bcdedit.exe'] = @('The boot configuration data store could not be opened.', 'Access is denied.') }
            'fails' { $script:FailingTools = @('bcdedit.exe') }
        }
        $script:Elevated = $Admin
        try {
            Get-FirmwareMode | Should -Be $Expected
        } finally {
            $script:Elevated = $false
        }
    }

    It 'asks the System32 bcdedit for the current loader' {
        $env:firmware_type = ''
        $savedRoot = $env:SystemRoot
        $env:SystemRoot = 'C:\WINDOWS'
        try {
            Mock Test-Path { $false }
            $script:ToolLines['bcdedit.exe'] = @('path \Windows\system32\winload.efi')
            Get-FirmwareMode | Should -Be 'UEFI'
            $script:ToolCalls[0] | Should -Be @('C:\WINDOWS\System32\bcdedit.exe', '/enum {current}')
        } finally {
            $env:SystemRoot = $savedRoot
        }
    }
}

Describe 'Get-SecureBootValue' {
    BeforeEach {
        $script:ConfirmCalls = 0
    }
    AfterEach {
        $script:IsAdmin = $false
    }

    It 'gives <Expected> for UEFISecureBootEnabled <Value>, elevated <Admin>, Confirm-SecureBootUEFI <Answer>' -TestCases @(
        @{ Value = 1; Admin = $false; Answer = $false; Expected = $true; Confirms = 0 }
        @{ Value = 0; Admin = $false; Answer = $true; Expected = $false; Confirms = 0 }
        @{ Value = 2; Admin = $true; Answer = $true; Expected = $false; Confirms = 0 }
        @{ Value = $null; Admin = $false; Answer = $true; Expected = $null; Confirms = 0 }
        @{ Value = $null; Admin = $true; Answer = $true; Expected = $true; Confirms = 1 }
        @{ Value = 'junk'; Admin = $true; Answer = $false; Expected = $false; Confirms = 1 }
        # An empty value is unread, never "off".
        @{ Value = ''; Admin = $false; Answer = $false; Expected = $null; Confirms = 0 }
        @{ Value = ' '; Admin = $true; Answer = $true; Expected = $true; Confirms = 1 }
        @{ Value = $null; Admin = $true; Answer = 'Cmdlet not supported on this platform'; Expected = $null; Confirms = 1 }
    ) {
        $script:IsAdmin = $Admin
        $script:StateValue = $Value
        $script:ConfirmAnswer = $Answer
        Mock Get-RegValue { $script:StateValue } -ParameterFilter { $Name -eq 'UEFISecureBootEnabled' }
        Get-SecureBootValue | Should -Be $Expected
        $script:ConfirmCalls | Should -Be $Confirms
    }
}

Describe 'Get-TpmFacts' {
    AfterEach {
        $script:IsAdmin = $false
    }

    It '<Case>' -TestCases @(
        @{ Case = 'elevated: SpecVersion 2.0, 0, 1.59 and IsEnabled_InitialValue false'; Admin = $true; Tpm = @{ SpecVersion = '2.0, 0, 1.59'; IsEnabled_InitialValue = $false }; Keys = @('MSFT0101'); Version = '2.0'; Enabled = $false }
        @{ Case = 'elevated: a TPM 1.2 record'; Admin = $true; Tpm = @{ SpecVersion = '1.2, 2, 3'; IsEnabled_InitialValue = $true }; Keys = @(); Version = '1.2'; Enabled = $true }
        @{ Case = 'elevated without a Win32_Tpm record: the ACPI keys still count'; Admin = $true; Tpm = $null; Keys = @('MSFT0101'); Version = '2.0'; Enabled = $true }
        @{ Case = 'elevated, a Win32_Tpm record with nothing read: the ACPI keys decide'; Admin = $true; Tpm = @{ SpecVersion = $null; IsEnabled_InitialValue = $null; IsActivated_InitialValue = $null }; Keys = @('MSFT0101'); Version = '2.0'; Enabled = $true }
        @{ Case = 'elevated, a Win32_Tpm record with nothing read and no key: nothing known'; Admin = $true; Tpm = @{ SpecVersion = ''; IsEnabled_InitialValue = $null }; Keys = @(); Version = $null; Enabled = $null }
        @{ Case = 'elevated, a Win32_Tpm record with only its state: disabled'; Admin = $true; Tpm = @{ SpecVersion = $null; IsEnabled_InitialValue = $false }; Keys = @('MSFT0101'); Version = $null; Enabled = $false }
        @{ Case = 'standard user: MSFT0101 and IFX0102 give 2.0'; Admin = $false; Tpm = @{ SpecVersion = '1.2'; IsEnabled_InitialValue = $true }; Keys = @('IFX0102', 'MSFT0101'); Version = '2.0'; Enabled = $true }
        @{ Case = 'standard user: a TPM 1.2 family key'; Admin = $false; Tpm = $null; Keys = @('ATML0102'); Version = '1.2'; Enabled = $true }
        @{ Case = 'standard user: PNP0C31 alone gives no version'; Admin = $false; Tpm = $null; Keys = @('PNP0C31'); Version = $null; Enabled = $true }
        @{ Case = 'only the TPM service key: no TPM'; Admin = $false; Tpm = $null; Keys = @('Services'); Version = $null; Enabled = $false }
        @{ Case = 'nothing at all'; Admin = $false; Tpm = $null; Keys = @(); Version = $null; Enabled = $null }
    ) {
        $script:IsAdmin = $Admin
        $script:TpmRecord = $null
        if ($null -ne $Tpm) {
            $script:TpmRecord = [pscustomobject]$Tpm
        }
        $script:PresentKeys = @($Keys | ForEach-Object {
                if ($_ -eq 'Services') { 'HKLM:\SYSTEM\CurrentControlSet\Services\TPM' } else { 'HKLM:\SYSTEM\CurrentControlSet\Enum\ACPI\' + $_ }
            })
        Mock Get-CimOne { $script:TpmRecord } -ParameterFilter { $Class -eq 'Win32_Tpm' }
        Mock Test-Path { $script:PresentKeys -contains $LiteralPath }
        $facts = Get-TpmFacts
        $facts.version | Should -Be $Version
        $facts.enabled | Should -Be $Enabled
        if (-not $Admin) {
            Should -Invoke Get-CimOne -Times 0 -Exactly
        }
    }
}

Describe 'Resolve-FirmwareMode' {
    # Confirm-SecureBootUEFI answers only on UEFI firmware; the registry's state lives under the
    # SecureBoot key that already means UEFI.
    It 'mode <Mode> with Secure Boot <SecureBoot> is <Expected>' -TestCases @(
        @{ Mode = $null; SecureBoot = $false; Expected = 'UEFI' }
        @{ Mode = $null; SecureBoot = $true; Expected = 'UEFI' }
        @{ Mode = $null; SecureBoot = $null; Expected = $null }
        @{ Mode = 'Legacy'; SecureBoot = $false; Expected = 'Legacy' }
        @{ Mode = 'UEFI'; SecureBoot = $null; Expected = 'UEFI' }
    ) {
        Resolve-FirmwareMode $Mode $SecureBoot | Should -Be $Expected
    }
}

Describe 'Get-PowerPlanName' {
    BeforeEach {
        $script:FailingTools = @()
        $script:ToolLines = @{}
        $script:ToolCalls = @()
        Mock Invoke-Program { Get-ToolAnswer $FilePath $ArgumentText }
    }

    It 'gives the <Expected> plan for <Case>' -TestCases @(
        @{ Case = 'balanced, GUID in upper case'; Lines = @('Power Scheme GUID: 381B4222-F694-41F0-9685-FF5BB260DF2E  (Balanced)'); Expected = 'balanced' }
        @{ Case = 'high performance on Chinese Windows'; Lines = @("电源方案 GUID: 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c  (高性能)"); Expected = 'high' }
        @{ Case = 'power saver'; Lines = @('Power Scheme GUID: a1841308-3541-4fab-bc81-f71556f20b4a  (Power saver)'); Expected = 'saver' }
        @{ Case = 'ultimate performance'; Lines = @('Power Scheme GUID: e9a42b02-d5df-448d-aa00-03f14749eb61  (Ultimate Performance)'); Expected = 'ultimate' }
        @{ Case = 'a name garbled by the console code page'; Lines = @("Power Scheme GUID: 3af9b8d9-7c97-431d-ad78-34a8bfea439f  ($([char]0xFFFD)$([char]0xFFFD))"); Expected = 'custom' }
        @{ Case = 'an output without parentheses at its end'; Lines = @('Power Scheme GUID: 3af9b8d9-7c97-431d-ad78-34a8bfea439f'); Expected = 'custom' }
    ) {
        $script:ToolLines['powercfg.exe'] = $Lines
        Get-PowerPlanName | Should -Be $script:TextOf[$Expected]
    }

    It 'gives the name a maker or the user gave a plan' {
        $script:ToolLines['powercfg.exe'] = @('Power Scheme GUID: 3af9b8d9-7c97-431d-ad78-34a8bfea439f  (Gaming)', '')
        Get-PowerPlanName | Should -Be 'Gaming'
        $script:ToolLines['powercfg.exe'] = @('Power Scheme GUID: 3af9b8d9-7c97-431d-ad78-34a8bfea439f  (Lenovo Power Management)')
        Get-PowerPlanName | Should -Be 'Lenovo Power Management'
    }

    It 'gives null without output and when the tool cannot run' {
        $script:ToolLines['powercfg.exe'] = @()
        Get-PowerPlanName | Should -BeNullOrEmpty
        $script:ToolLines['powercfg.exe'] = @('   ')
        Get-PowerPlanName | Should -BeNullOrEmpty
        $script:FailingTools = @('powercfg.exe')
        Get-PowerPlanName | Should -BeNullOrEmpty
    }
}

Describe 'Operating system identity' {
    It 'takes the version from the major and minor numbers, never the frozen CurrentVersion "6.3"' {
        $key = [pscustomobject]@{ CurrentVersion = '6.3'; CurrentMajorVersionNumber = 10; CurrentMinorVersionNumber = 0; CurrentBuildNumber = '22631' }
        Get-RegistryOsVersion $key | Should -Be '10.0.22631'
        Get-RegistryOsVersion ([pscustomobject]@{ CurrentVersion = '6.3'; CurrentBuildNumber = '22631' }) | Should -BeNullOrEmpty
        Get-RegistryOsVersion $null | Should -BeNullOrEmpty
    }

    It 'names ProductName <Name> on build <Build> as <Expected>' -TestCases @(
        @{ Name = 'Windows 10 Pro'; Build = '22631'; Expected = 'Windows 11 Pro' }
        @{ Name = 'Windows 10 Home China'; Build = '22000'; Expected = 'Windows 11 Home China' }
        @{ Name = 'Windows 10 Pro'; Build = '19045'; Expected = 'Windows 10 Pro' }
        @{ Name = 'Windows 10 Enterprise'; Build = ''; Expected = 'Windows 10 Enterprise' }
    ) {
        Repair-ProductName $Name $Build | Should -Be $Expected
    }

    It 'gives architecture <Expected> for PROCESSOR_ARCHITECTURE "<Variable>" and OSArchitecture "<OsArch>"' -TestCases @(
        @{ Variable = 'AMD64'; OsArch = '64-bit'; Expected = 'x64' }
        @{ Variable = 'ARM64'; OsArch = 'ARM 64-bit Processor'; Expected = 'ARM64' }
        @{ Variable = 'x86'; OsArch = '64-bit'; Expected = 'x86' }
        @{ Variable = ''; OsArch = 'ARM 64-bit Processor'; Expected = 'ARM64' }
        @{ Variable = ''; OsArch = '64-bit'; Expected = $null }
    ) {
        Get-ArchitectureName $Variable $OsArch | Should -Be $Expected
    }
}

Describe 'Get-UptimeSeconds' {
    It 'counts a start-up in the future as 0 and rounds halves to even' {
        $now = Get-Date
        Get-UptimeSeconds $now.AddMinutes(5) $now | Should -Be 0
        Get-UptimeSeconds $now.AddSeconds(-90.5) $now | Should -Be 90
        Get-UptimeSeconds $null $now | Should -Be 0
    }

    Context 'across a clock change' {
        BeforeAll {
            $script:savedTz = $env:TZ
            $env:TZ = 'Europe/Berlin'
            [System.TimeZoneInfo]::ClearCachedData()
        }
        AfterAll {
            $env:TZ = $script:savedTz
            [System.TimeZoneInfo]::ClearCachedData()
        }

        It 'counts the real hour when the clocks went forward in between' {
            # 01:30 CET to 03:30 CEST on 29 March 2026 is one hour, not two.
            $boot = New-Object DateTime 2026, 3, 29, 1, 30, 0, ([DateTimeKind]::Local)
            $now = New-Object DateTime 2026, 3, 29, 3, 30, 0, ([DateTimeKind]::Local)
            Get-UptimeSeconds $boot $now | Should -Be 3600
        }
    }
}

Describe 'Security texts' {
    It 'BitLocker reports the system drive volume, else the first one' {
        $d = [pscustomobject]@{ DriveLetter = 'D:'; ProtectionStatus = 0 }
        $c = [pscustomobject]@{ DriveLetter = 'C:'; ProtectionStatus = 1 }
        $locked = [pscustomobject]@{ DriveLetter = 'C:'; ProtectionStatus = 2 }
        Get-BitLockerWord @($d, $c) 'C:' | Should -Be (Get-Text 'fmt.bitLockerOn')
        Get-BitLockerWord @($d) 'C:' | Should -Be (Get-Text 'fmt.bitLockerOff')
        Get-BitLockerWord @($null, $locked) 'C:' | Should -Be (Get-Text 'fmt.bitLockerUnknown')
        Get-BitLockerWord @($null) 'C:' | Should -BeNullOrEmpty
    }

    It 'firewall with domain <Domain>, private <Private>, public <Public>' -TestCases @(
        @{ Domain = 1; Private = 1; Public = 1; Expected = '已开启（域 / 专用 / 公用）' }
        @{ Domain = 0; Private = 0; Public = 0; Expected = '已关闭（域 / 专用 / 公用）' }
        @{ Domain = 1; Private = 1; Public = 0; Expected = '部分开启（域：已开启，专用：已开启，公用：已关闭）' }
        @{ Domain = 1; Private = $null; Public = 1; Expected = $null }
    ) {
        $script:Profiles = @{ DomainProfile = $Domain; StandardProfile = $Private; PublicProfile = $Public }
        Mock Get-RegValue { $script:Profiles[($Path -split '\\')[-1]] } -ParameterFilter { $Name -eq 'EnableFirewall' }
        Get-FirewallText | Should -Be $Expected
    }

    It 'UAC with EnableLUA <Lua> and ConsentPromptBehaviorAdmin <Consent>' -TestCases @(
        @{ Lua = $null; Consent = 0; Expected = $null }
        @{ Lua = 0; Consent = 5; Expected = '已关闭' }
        @{ Lua = 1; Consent = 0; Expected = '已开启（不提示直接提升）' }
        @{ Lua = 1; Consent = 5; Expected = '已开启（管理员批准模式）' }
        @{ Lua = 1; Consent = $null; Expected = '已开启（管理员批准模式）' }
        @{ Lua = ''; Consent = 5; Expected = $null }
        @{ Lua = 1; Consent = ''; Expected = '已开启（管理员批准模式）' }
    ) {
        $script:Uac = @{ EnableLUA = $Lua; ConsentPromptBehaviorAdmin = $Consent }
        Mock Get-RegValue { $script:Uac[$Name] }
        Get-UacText | Should -Be $Expected
    }
}

Describe 'Activation' {
    BeforeEach {
        $script:Warnings.Clear()
    }

    It 'waits <Expected> ms at <Elapsed> ms into the run' -TestCases @(
        @{ Elapsed = 0; Expected = 2500 }
        @{ Elapsed = 5500; Expected = 2500 }
        @{ Elapsed = 6000; Expected = 2000 }
        @{ Elapsed = 7800; Expected = 200 }
        @{ Elapsed = 12000; Expected = 200 }
        @{ Elapsed = 13900; Expected = 100 }
        @{ Elapsed = 15000; Expected = 0 }
    ) {
        $savedStart = $script:RunStartMs
        $script:RunStartMs = 0
        try {
            Get-ActivationWaitMs $Elapsed | Should -Be $Expected
        } finally {
            $script:RunStartMs = $savedStart
        }
    }

    It 'license status <Status> reads <Expected>' -TestCases @(
        @{ Status = 1; Expected = '已激活'; Warned = $false }
        @{ Status = 0; Expected = '未激活'; Warned = $false }
        @{ Status = 5; Expected = '未激活'; Warned = $false }
        @{ Status = 2; Expected = '宽限期'; Warned = $false }
        @{ Status = 3; Expected = '宽限期'; Warned = $false }
        @{ Status = 6; Expected = '宽限期'; Warned = $false }
        @{ Status = 4; Expected = '未知'; Warned = $false }
        @{ Status = $null; Expected = '未知'; Warned = $true }
    ) {
        Get-ActivationWord $Status | Should -Be $Expected
        ($script:Warnings -contains '已读取许可信息，但无法判断激活状态') | Should -Be $Warned
    }

    It 'a query that failed (<Failure>) warns with its failure, not as a licence read without a status' -TestCases @(
        @{ Failure = 'Access denied' }
        @{ Failure = 'The operation has timed out.' }
    ) {
        Get-ActivationWord $null $Failure | Should -Be '未知'
        @($script:Warnings) | Should -Be @('系统激活状态查询超时或失败：' + $Failure)
    }

    It 'channel <Channel> is licence type <Expected>' -TestCases @(
        @{ Channel = 'OEM:DM'; Expected = 'OEM' }
        @{ Channel = 'OEM:NONSLP'; Expected = 'OEM' }
        @{ Channel = 'Retail'; Expected = 'Retail' }
        @{ Channel = 'Volume:GVLK'; Expected = 'Volume' }
        @{ Channel = 'Volume:MAK'; Expected = 'Volume' }
        @{ Channel = 'Subscription'; Expected = 'Subscription' }
        @{ Channel = '  '; Expected = $null }
        @{ Channel = $null; Expected = $null }
    ) {
        Get-ActivationChannel $Channel | Should -Be $Expected
    }

    Context 'the background query' {
        BeforeAll {
            # The management cmdlet is Windows-only; the mocks below answer in its place.
            function Get-CimInstance {
                [CmdletBinding()]
                param([string]$ClassName, [string]$Namespace, [string]$Filter, [uint32]$OperationTimeoutSec)
            }
        }

        It 'gives the licence of the first activated Windows product, then of the first Windows product' -TestCases @(
            @{ Case = 'activated after an unlicensed edition and Office'; Products = @(
                    @{ Name = 'Office 21, Office21ProPlus2021R_Retail edition'; LicenseStatus = 1; ProductKeyChannel = 'Retail' }
                    @{ Name = 'Windows(R), Enterprise edition'; LicenseStatus = 0; ProductKeyChannel = 'Volume:GVLK' }
                    @{ Name = 'Windows(R), Professional edition'; LicenseStatus = 1; ProductKeyChannel = 'OEM:DM' }); Status = 1; Channel = 'OEM:DM' }
            @{ Case = 'none activated'; Products = @(
                    @{ Name = 'Windows(R), Enterprise edition'; LicenseStatus = 5; ProductKeyChannel = 'Volume:MAK' }
                    @{ Name = 'Windows(R), Education edition'; LicenseStatus = 2; ProductKeyChannel = 'Retail' }); Status = 5; Channel = 'Volume:MAK' }
            @{ Case = 'no Windows product'; Products = @(
                    @{ Name = 'Office 16, Office16ProPlusVL_KMS_Client edition'; LicenseStatus = 1; ProductKeyChannel = 'Volume:GVLK' }); Status = $null; Channel = $null }
        ) {
            $script:Products = @($Products | ForEach-Object { [pscustomobject]$_ })
            Mock Get-CimInstance { $script:Products } -ParameterFilter { $ClassName -eq 'SoftwareLicensingProduct' -and $Filter -eq 'PartialProductKey IS NOT NULL' }
            $record = & ([scriptblock]::Create($script:ActivationQuery))
            @($record).Count | Should -Be 1
            $record.status | Should -Be $Status
            $record.channel | Should -Be $Channel
            $null -eq $record.failure | Should -BeTrue
        }

        It 'gives a record of nulls with the failure when the query fails' {
            Mock Get-CimInstance { throw 'Access denied' }
            $record = & ([scriptblock]::Create($script:ActivationQuery))
            $record.status | Should -BeNullOrEmpty
            $record.channel | Should -BeNullOrEmpty
            $record.failure | Should -Be 'Access denied'
        }
    }

    Context 'collecting the result' {
        It 'takes the record of a query that has ended' {
            $instance = [PowerShell]::Create()
            [void]$instance.AddScript('[pscustomobject]@{ status = 1; channel = "Retail" }')
            $handle = $instance.BeginInvoke()
            $record = Receive-ActivationResult $instance $handle 1000
            $record.channel | Should -Be 'Retail'
            $script:Warnings.Count | Should -Be 0
        }

        It 'gives up on a query still running when the budget is spent, with the timeout warning' {
            $instance = [PowerShell]::Create()
            [void]$instance.AddScript('Start-Sleep -Seconds 30; [pscustomobject]@{ status = 1; channel = "Retail" }')
            $handle = $instance.BeginInvoke()
            $clock = [System.Diagnostics.Stopwatch]::StartNew()
            Receive-ActivationResult $instance $handle 7900 | Should -BeNullOrEmpty
            $clock.ElapsedMilliseconds | Should -BeLessThan 10000
            @($script:Warnings) | Should -Be @('系统激活状态查询超时或失败：timeout')
        }

        It 'reports a query that failed with its message' {
            $instance = [PowerShell]::Create()
            [void]$instance.AddScript('throw "licensing provider crashed"')
            $handle = $instance.BeginInvoke()
            Receive-ActivationResult $instance $handle 1000 | Should -BeNullOrEmpty
            $script:Warnings.Count | Should -Be 1
            $script:Warnings[0] | Should -BeLike '系统激活状态查询超时或失败：*licensing provider crashed*'
        }
    }
}
