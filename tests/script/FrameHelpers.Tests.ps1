# The frame's generic helpers, called on tables of inputs.
BeforeAll {
    . "$PSScriptRoot/Import-ScanFunctions.ps1"
}

Describe 'Add-Warn' {
    BeforeEach {
        $script:Warnings.Clear()
    }

    It 'keeps one entry for texts equal but for letter case and blanks around them' {
        Add-Warn 'Disk is slow'
        Add-Warn '  DISK IS SLOW '
        Add-Warn 'disk is slow'
        @($script:Warnings) | Should -Be @('Disk is slow')
    }

    It 'ignores null, empty and blank texts' {
        Add-Warn $null
        Add-Warn ''
        Add-Warn " `t "
        $script:Warnings.Count | Should -Be 0
    }

    It 'cuts to 400 characters before comparing' {
        Add-Warn (('x' * 400) + 'first')
        Add-Warn (('X' * 400) + 'second')
        $script:Warnings.Count | Should -Be 1
        $script:Warnings[0].Length | Should -Be 400
    }

    It 'never splits a surrogate pair at the cut' {
        $emoji = [char]::ConvertFromUtf32(0x1F600)
        Add-Warn (('a' * 399) + $emoji + 'tail')
        $script:Warnings[0] | Should -Be ('a' * 399)
    }

    It 'drops the 41st distinct warning' {
        foreach ($i in 1..41) {
            Add-Warn "warning $i"
        }
        $script:Warnings.Count | Should -Be 40
        $script:Warnings[39] | Should -Be 'warning 40'
    }
}

Describe 'Clean-Text' {
    It 'gives <Expected> for <Value>' -TestCases @(
        @{ Value = 'To Be Filled By O.E.M.'; Expected = $null }
        @{ Value = '  N/A  '; Expected = $null }
        @{ Value = '0'; Expected = $null }
        @{ Value = '-----'; Expected = $null }
        @{ Value = 'Default string'; Expected = $null }
        @{ Value = '   '; Expected = $null }
        @{ Value = $null; Expected = $null }
        @{ Value = '0x1'; Expected = '0x1' }
        @{ Value = ' OEM Corp '; Expected = 'OEM Corp' }
    ) {
        Clean-Text $Value | Should -Be $Expected
    }
}

Describe 'number conversions' {
    It 'To-IntOrNull of <Value> gives <Expected>' -TestCases @(
        @{ Value = 2.5; Expected = 2 }
        @{ Value = 3.5; Expected = 4 }
        @{ Value = '42'; Expected = 42 }
        @{ Value = 'abc'; Expected = $null }
        @{ Value = [double]::NaN; Expected = $null }
        @{ Value = [double]::PositiveInfinity; Expected = $null }
        # Firmware tables write unsigned 32-bit values; 4294967295 stands for "unknown".
        @{ Value = [uint32]4294967295; Expected = $null }
        @{ Value = 2147483648; Expected = $null }
        @{ Value = -2147483649; Expected = $null }
        @{ Value = 2147483647; Expected = 2147483647 }
        @{ Value = -2147483648; Expected = -2147483648 }
        @{ Value = ''; Expected = $null }
    ) {
        To-IntOrNull $Value | Should -Be $Expected
    }

    It 'To-Num of <Name> gives <Expected>' -TestCases @(
        @{ Name = 'an empty text'; Value = ''; Expected = $null }
        @{ Name = 'a blank text'; Value = " `t "; Expected = $null }
        @{ Name = 'the text 0'; Value = '0'; Expected = 0 }
        @{ Name = 'a number with blanks around it'; Value = ' 12.5 '; Expected = 12.5 }
    ) {
        $number = To-Num $Value
        if ($null -eq $Expected) {
            $null -eq $number | Should -BeTrue
        } else {
            $number | Should -Be $Expected
        }
    }

    It 'To-LongOrNull and To-TruthOrNull read an empty text as unread' {
        $null -eq (To-LongOrNull '') | Should -BeTrue
        $null -eq (To-TruthOrNull '') | Should -BeTrue
    }

    It 'To-LongOrNull treats the 64-bit limits as unknown' {
        To-LongOrNull ([uint64]::MaxValue) | Should -BeNullOrEmpty
        To-LongOrNull 9223372036854775807 | Should -BeNullOrEmpty
        To-LongOrNull 1000000000000 | Should -Be 1000000000000
    }

    It 'Format-Gb of <Bytes> gives <Expected>' -TestCases @(
        @{ Bytes = 8589934592; Expected = '8' }
        @{ Bytes = 1610612736; Expected = '1.5' }
        @{ Bytes = $null; Expected = '0' }
    ) {
        Format-Gb $Bytes | Should -BeExactly $Expected
    }

    It 'Decode-U16 of <Name>' -TestCases @(
        @{ Name = 'codes ended by zeros'; Values = @(68, 69, 76, 76, 0, 0); Expected = 'DELL' }
        @{ Name = 'only zeros'; Values = @(0, 0, 0); Expected = $null }
        @{ Name = 'a null code'; Values = @(65, $null, 66); Expected = 'AB' }
    ) {
        Decode-U16 $Values | Should -Be $Expected
    }
}

Describe 'Cim-Date' {
    BeforeAll {
        $script:OriginalZone = $env:TZ
    }
    AfterEach {
        $env:TZ = $script:OriginalZone
        [TimeZoneInfo]::ClearCachedData()
    }

    # A query gives a DMTF time already in local time, as the fake's conversion does.
    It '<Zone>: a date-only value keeps its calendar date, a time of day stays the instant' -TestCases @(
        @{ Zone = 'America/Los_Angeles' }
        @{ Zone = 'Asia/Shanghai' }
        @{ Zone = 'UTC' }
    ) {
        $env:TZ = $Zone
        [TimeZoneInfo]::ClearCachedData()
        $released = [DateTimeOffset]::new(2022, 7, 11, 0, 0, 0, [TimeSpan]::Zero)
        (Iso-Date (Cim-Date $released.LocalDateTime -DateOnly)).Substring(0, 19) | Should -Be '2022-07-11T00:00:00'
        (Iso-Date (Cim-Date $released -DateOnly)).Substring(0, 19) | Should -Be '2022-07-11T00:00:00'
        $booted = [DateTimeOffset]::new(2022, 7, 11, 6, 30, 0, [TimeSpan]::Zero)
        (Cim-Date $booted.LocalDateTime -DateOnly) | Should -Be $booted.LocalDateTime
        # Without -DateOnly a time is the instant, midnight UTC included.
        (Cim-Date $released.LocalDateTime) | Should -Be $released.LocalDateTime
    }
}

Describe 'the run deadline' {
    BeforeAll {
        $script:FunctionRunStart = $script:RunStartMs
    }

    AfterAll {
        $script:RunStartMs = $script:FunctionRunStart
    }

    BeforeEach {
        $script:Warnings.Clear()
        $script:SkippedSources = 0
        $script:RunStartMs = 0
    }

    It 'gives a source <Expected> ms of its <Limit> ms at <Elapsed> ms into the script, <Lead> ms after PowerShell started' -TestCases @(
        @{ Lead = 0; Elapsed = 1000; Limit = 1500; Expected = 1500 }
        @{ Lead = 0; Elapsed = 13000; Limit = 1500; Expected = 1000 }
        @{ Lead = 0; Elapsed = 2000; Limit = 0; Expected = 12000 }
        @{ Lead = 0; Elapsed = 14000; Limit = 1500; Expected = 0 }
        @{ Lead = 0; Elapsed = 20000; Limit = 0; Expected = 0 }
        @{ Lead = 8000; Elapsed = 2000; Limit = 0; Expected = 4000 }
        @{ Lead = 8000; Elapsed = 5500; Limit = 1500; Expected = 500 }
        @{ Lead = 9000; Elapsed = 5000; Limit = 1500; Expected = 0 }
    ) {
        $script:RunStartMs = $Lead
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]$Elapsed }
        Get-SourceTimeoutMs -LimitMs $Limit | Should -Be $Expected
        $script:SkippedSources | Should -Be ([int]($Expected -eq 0))
        Test-TimeLeft | Should -Be ($Expected -gt 0)
    }

    It 'counts from PowerShell''s start <Name>' -TestCases @(
        @{ Name = 'when it started 9 s before the script''s stopwatch'; StartedMsAgo = 10000; Expected = 9000 }
        @{ Name = 'when the script ran at once'; StartedMsAgo = 1000; Expected = 0 }
        @{ Name = 'unless that was an hour ago (a script run by hand)'; StartedMsAgo = 3600000; Expected = 0 }
        @{ Name = 'unless that lies in the future'; StartedMsAgo = -5000; Expected = 0 }
        @{ Name = 'unless it cannot be read'; StartedMsAgo = $null; Expected = 0 }
    ) {
        $script:StartedMsAgo = $StartedMsAgo
        Mock Get-ProcessStartTime {
            if ($null -eq $script:StartedMsAgo) {
                throw 'Access is denied'
            }
            [System.DateTime]::Now.AddMilliseconds(- $script:StartedMsAgo)
        }
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]1000 }
        $lead = Get-StartLeadMs
        $lead | Should -BeGreaterOrEqual $Expected
        $lead | Should -BeLessThan ($Expected + 500)
    }

    It 'records the skipped sources as the failure of the section that skipped them, once' {
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]15000 }
        $null = Get-SourceTimeoutMs -LimitMs 1500
        $null = Get-SourceTimeoutMs -LimitMs 1500
        Stop-Timer 'network' (Start-Timer)
        Stop-Timer 'runtime' (Start-Timer)
        @($script:Warnings) | Should -Be @('采集项「网络」失败：已达 14 秒采集时限，跳过 2 个数据源')
    }

    It 'gives a management query the whole seconds that remain at <Elapsed> ms, <Expected> of its <Limit> s' -TestCases @(
        @{ Elapsed = 1000; Limit = 8; Expected = 8 }
        @{ Elapsed = 8000; Limit = 8; Expected = 6 }
        @{ Elapsed = 11500; Limit = 8; Expected = 2 }
        @{ Elapsed = 12999; Limit = 4; Expected = 1 }
        @{ Elapsed = 13500; Limit = 8; Expected = 0 }
        @{ Elapsed = 14001; Limit = 8; Expected = 0 }
    ) {
        # PowerShell 7 on Linux has no Get-CimInstance to mock: a stand-in of its shape.
        function Get-CimInstance {
            [CmdletBinding()]
            param([string]$ClassName, [string]$Namespace, [uint32]$OperationTimeoutSec, [string]$Filter)
        }
        Mock Get-CimInstance { @([pscustomobject]@{ Name = 'x' }) }
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]$Elapsed }
        $found = Get-CimSafe -Class 'Win32_BIOS' -Filter '  ' -TimeoutSec $Limit
        if ($Expected -gt 0) {
            $found.Name | Should -Be 'x'
            Should -Invoke Get-CimInstance -Times 1 -Exactly -ParameterFilter { $OperationTimeoutSec -eq $Expected -and -not $PSBoundParameters.ContainsKey('Filter') }
        } else {
            $found | Should -BeNullOrEmpty
            Should -Invoke Get-CimInstance -Times 0 -Exactly
        }
        $script:SkippedSources | Should -Be ([int]($Expected -eq 0))
    }

    It 'gives a management cmdlet''s first object, and null for one that fails or the deadline leaves no second for' {
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]1000 }
        Invoke-QueryCmdlet -Name 'Get-Date' -TimeoutSec 8 | Should -BeOfType [datetime]
        Invoke-QueryCmdlet -Name 'Get-NoSuchStatus' -TimeoutSec 8 | Should -BeNullOrEmpty
        $script:SkippedSources | Should -Be 0
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]13200 }
        Invoke-QueryCmdlet -Name 'Get-Date' -TimeoutSec 8 | Should -BeNullOrEmpty
        $script:SkippedSources | Should -Be 1
    }

    It 'starts no version command after 6,500 ms, and no program after the deadline' {
        Mock Start-HiddenProcess { throw 'must not start' }
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]6501 }
        Invoke-CommandText 'C:\tools\go.exe' @('version') | Should -BeNullOrEmpty
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]14000 }
        Invoke-Program -FilePath 'bcdedit.exe' -ArgumentText '/enum {current}' | Should -BeNullOrEmpty
        Should -Invoke Start-HiddenProcess -Times 0 -Exactly
    }
}

Describe 'look-ups and long walks at the run''s deadline' {
    BeforeAll {
        # Windows-only cmdlets the finders call, as stand-ins to mock.
        function Confirm-SecureBootUEFI { }
        function Get-LocalMachineSubKeyNames { param([string]$Path) }
        function Get-LocalMachineValue { param([string]$Path, [string]$Name) }
        $script:FunctionRunStart = $script:RunStartMs
        $script:LookUps = @('Get-ChildItem', 'Get-ItemProperty', 'Get-Item', 'Test-Path', 'Get-Process', 'Get-Command',
            'Get-LocalMachineSubKeyNames', 'Get-LocalMachineValue', 'Confirm-SecureBootUEFI', 'Start-HiddenProcess')
    }

    BeforeEach {
        $script:SkippedSources = 0
        $script:RunStartMs = 0
        $script:IsAdmin = $true
    }

    AfterEach {
        $script:IsAdmin = $false
    }

    AfterAll {
        $script:RunStartMs = $script:FunctionRunStart
    }

    It 'past it, <Name> looks nothing up' -TestCases @(
        @{ Name = 'a registry value'; Finder = { Get-RegValue -Path 'HKLM:\SOFTWARE\X' -Name 'Y' -Default 'fallback' }; Expected = 'fallback' }
        @{ Name = 'a registry key'; Finder = { Get-RegItem -Path 'HKLM:\SOFTWARE\X' }; Expected = $null }
        @{ Name = 'a command on the PATH'; Finder = { Get-CommandSource 'git.exe' }; Expected = $null }
        @{ Name = 'the firmware mode'; Finder = { Get-FirmwareMode }; Expected = $null }
        @{ Name = 'Secure Boot and the TPM keys'; Finder = { [string](Get-SecureBootValue) + '|' + (Get-TpmFacts).version }; Expected = '|' }
        @{ Name = 'the uninstall entries'; Finder = { (Get-UninstallEntries).Count }; Expected = 0 }
        @{ Name = 'the display driver keys'; Finder = { (Get-DisplayDriverValues).Count }; Expected = 0 }
        @{ Name = 'the .NET folders'; Finder = { (Get-DotnetRuntimes $null).Count }; Expected = 0 }
        @{ Name = 'the WebView2 folders'; Finder = { Get-Webview2Version }; Expected = $null }
        @{ Name = 'the Java keys'; Finder = { @(Get-JavaTools | Where-Object { $_.source -eq 'registry' }).Count }; Expected = 0 }
        @{ Name = 'the software rules'; Finder = {
                (Find-InstalledSoftware @([pscustomobject]@{ name = 'MySQL Server 8.0'; version = '8.0.36'; location = $null }) @('mysql80') $null).Count }; Expected = 0 }
    ) {
        foreach ($name in $script:LookUps) {
            Mock $name { throw "$name must not run" }
        }
        Mock Get-RunRemainingMs { 0 }
        & $Finder | Should -Be $Expected
        foreach ($name in $script:LookUps) {
            Should -Invoke $name -Times 0 -Exactly
        }
        $script:SkippedSources | Should -BeGreaterThan 0
    }

    It 'stops the walk over thousands of uninstall entries as it goes' {
        Mock Get-ChildItem { 1..2000 | ForEach-Object { [pscustomobject]@{ PSChildName = "app$_" } } }
        Mock Get-RegItem { [pscustomobject]@{ DisplayName = $Path; DisplayVersion = '1.0' } }
        # A clock that moves 10 ms each time it is read, from 13 s into the run.
        $script:Clock = [long]13000
        $script:TotalSw = [pscustomobject]@{} | Add-Member -MemberType ScriptProperty -Name ElapsedMilliseconds -Value { $script:Clock += 10; $script:Clock } -PassThru
        $entries = Get-UninstallEntries
        $entries.Count | Should -BeGreaterThan 10
        $entries.Count | Should -BeLessThan 200
        $script:SkippedSources | Should -BeGreaterThan 0
    }
}

Describe 'the programs the script starts' {
    BeforeAll {
        $script:SavedEncoding = [Console]::OutputEncoding
        # As the runner's bootstrap sets it.
        [Console]::OutputEncoding = [System.Text.Encoding]::UTF8
    }

    AfterAll {
        [Console]::OutputEncoding = $script:SavedEncoding
    }

    BeforeEach {
        $script:TotalSw = [System.Diagnostics.Stopwatch]::StartNew()
        Mock Start-HiddenProcess { $null }
    }

    It 'share PowerShell''s hidden console, read in its UTF-8 code page' {
        Get-SystemToolOutput 'powercfg.exe' '/getactivescheme' | Should -BeNullOrEmpty
        Should -Invoke Start-HiddenProcess -Times 1 -Exactly -ParameterFilter {
            -not $StartInfo.CreateNoWindow -and -not $StartInfo.UseShellExecute -and
            $StartInfo.RedirectStandardOutput -and $StartInfo.RedirectStandardError -and
            $StartInfo.StandardOutputEncoding.CodePage -eq 65001 -and $StartInfo.StandardErrorEncoding.CodePage -eq 65001
        }
    }

    It 'read wsl.exe as the UTF-16 it writes' {
        Mock Get-CommandSource { 'C:\WINDOWS\system32\wsl.exe' }
        $wsl = [ordered]@{ installed = $null; version = $null; distros = @() }
        Set-WslFacts $wsl @()
        Should -Invoke Start-HiddenProcess -Times 2 -Exactly -ParameterFilter {
            -not $StartInfo.CreateNoWindow -and $StartInfo.StandardOutputEncoding.CodePage -eq 1200 -and $StartInfo.StandardErrorEncoding.CodePage -eq 1200
        }
    }
}
