# The verdict and the score of whole machines, through the fake Windows.
BeforeAll {
    . "$PSScriptRoot/FakeScan.ps1"
}

Describe 'the clock of the rules' {
    It 'is the machine''s "now" under the fake Windows, and the real clock without one' -TestCases @(
        @{ Now = '2024-03-01T10:00:00'; Expected = [datetime]::new(2024, 3, 1, 10, 0, 0) }
        @{ Now = $null; Expected = $null }
    ) {
        Use-FakeMachine (New-FakeMachine -Data @{ now = $Now })
        . "$PSScriptRoot/Import-ScanFunctions.ps1"
        $before = Get-Date
        $now = Get-LocalNow
        if ($null -ne $Expected) {
            $now | Should -Be $Expected
        } else {
            ($now - $before).TotalSeconds | Should -BeLessThan 60
        }
    }

    It 'refuses a "now" in another form, naming the key' {
        $machine = New-FakeMachine -Data @{ now = '1 March 2024' }
        { Use-FakeMachine $machine } | Should -Throw '*at now: *yyyy-MM-ddTHH:mm:ss*'
    }
}
