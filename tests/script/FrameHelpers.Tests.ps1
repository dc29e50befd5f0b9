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
    ) {
        To-IntOrNull $Value | Should -Be $Expected
    }

    It 'To-IntOrNull raises outside the 32-bit range, for the section to record' {
        { To-IntOrNull 3000000000 } | Should -Throw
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

Describe 'the run deadline' {
    BeforeEach {
        $script:Warnings.Clear()
        $script:SkippedSources = 0
    }

    It 'gives a source <Expected> ms of its <Limit> ms at <Elapsed> ms into the run' -TestCases @(
        @{ Elapsed = 1000; Limit = 1500; Expected = 1500 }
        @{ Elapsed = 13000; Limit = 1500; Expected = 1000 }
        @{ Elapsed = 2000; Limit = 0; Expected = 12000 }
        @{ Elapsed = 14000; Limit = 1500; Expected = 0 }
        @{ Elapsed = 20000; Limit = 0; Expected = 0 }
    ) {
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]$Elapsed }
        Get-SourceTimeoutMs -LimitMs $Limit | Should -Be $Expected
        $script:SkippedSources | Should -Be ([int]($Expected -eq 0))
    }

    It 'records the skipped sources as the failure of the section that skipped them, once' {
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]15000 }
        $null = Get-SourceTimeoutMs -LimitMs 1500
        $null = Get-SourceTimeoutMs -LimitMs 1500
        Stop-Timer 'network' (Start-Timer)
        Stop-Timer 'runtime' (Start-Timer)
        @($script:Warnings) | Should -Be @(((Get-Text 'warnings.sectionFailed') -f '网络', 'the run reached its 14 s limit; sources skipped: 2'))
    }

    It 'bounds a management query by what remains, and skips it once nothing does' {
        # PowerShell 7 on Linux has no Get-CimInstance to mock: a stand-in of its shape.
        function Get-CimInstance {
            [CmdletBinding()]
            param([string]$ClassName, [string]$Namespace, [uint32]$OperationTimeoutSec, [string]$Filter)
        }
        Mock Get-CimInstance { @([pscustomobject]@{ Name = 'x' }) }
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]11500 }
        $null = Get-CimSafe -Class 'Win32_BIOS' -Filter '  '
        Should -Invoke Get-CimInstance -Times 1 -Exactly -ParameterFilter { $OperationTimeoutSec -eq 3 -and -not $PSBoundParameters.ContainsKey('Filter') }
        $script:TotalSw = [pscustomobject]@{ ElapsedMilliseconds = [long]14001 }
        Get-CimSafe -Class 'Win32_BIOS' | Should -BeNullOrEmpty
        Should -Invoke Get-CimInstance -Times 1 -Exactly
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
