# Visual Studio in an elevated run, which may not start the installer's locator (it lies in
# Program Files): read from the instance records the locator reads, on the fake Windows.
BeforeDiscovery {
    $script:Cases = @(
        @{ Case = 'the newest edition; Build Tools, a damaged record and a folder without one aside'; States = [ordered]@{
                a1 = '{"installationPath":"C:\\VS\\2019","installationVersion":"16.11.35431.28","product":{"id":"Microsoft.VisualStudio.Product.Professional"}}'
                b2 = [char]0xFEFF + '{"installationPath":"D:\\开发\\VS2022","installationVersion":"17.12.35527.113","product":{"id":"Microsoft.VisualStudio.Product.Community"}}'
                c3 = '{"installationPath":"C:\\VS\\BuildTools","installationVersion":"17.13.35806.99","product":{"id":"Microsoft.VisualStudio.Product.BuildTools"}}'
                d4 = '{"installationPath": '
                e5 = $null
            }; Version = '17.12.35527.113'; Folder = 'D:\开发\VS2022' }
        @{ Case = 'prereleases (a Preview channel, a record marked as one) beside a release: the release, as the locator gives it'; States = [ordered]@{
                a1 = '{"installationPath":"C:\\VS\\Preview","installationVersion":"17.13.35710.127","channelId":"VisualStudio.17.Preview","product":{"id":"Microsoft.VisualStudio.Product.Community"}}'
                b2 = '{"installationPath":"C:\\VS\\2022","installationVersion":"17.12.35527.113","channelId":"VisualStudio.17.Release","product":{"id":"Microsoft.VisualStudio.Product.Community"}}'
                c3 = '{"installationPath":"C:\\VS\\Int","installationVersion":"17.14.35828.1","isPrerelease":true,"product":{"id":"Microsoft.VisualStudio.Product.Enterprise"}}'
            }; Version = '17.12.35527.113'; Folder = 'C:\VS\2022' }
        @{ Case = 'a Preview alone'; States = [ordered]@{
                a1 = '{"installationPath":"C:\\VS\\Preview","installationVersion":"17.13.35710.127","channelId":"VisualStudio.17.Preview","product":{"id":"Microsoft.VisualStudio.Product.Community"}}'
            }; Version = '17.13.35710.127'; Folder = 'C:\VS\Preview' }
        @{ Case = 'no readable record: the uninstall list'; States = [ordered]@{ a1 = $null; b2 = '[]' }; Version = '17.11.5'; Folder = 'C:\VS\Uninstall' }
    )
}

Describe 'Visual Studio, elevated' {
    It '<Case>' -ForEach $script:Cases {
        . "$PSScriptRoot/FakeScan.ps1"
        $instances = 'C:\ProgramData\Microsoft\VisualStudio\Packages\_Instances'
        $files = [ordered]@{ 'C:\Program Files (x86)\Microsoft Visual Studio\Installer\vswhere.exe' = @{ version = '3.1.7.50434' } }
        foreach ($id in $States.Keys) {
            $files["$instances\$id"] = @{ folder = $true }
            if ($null -ne $States[$id]) {
                $files["$instances\$id\state.json"] = @{ text = $States[$id] }
            }
        }
        # The user's ProgramData points elsewhere: the records lie on the drive Windows runs from.
        $machine = New-FakeMachine -Data ([ordered]@{
                admin = $true
                env = @{ ProgramData = 'C:\Users\dev\AppData\Local\Temp'; SystemDrive = 'D:' }
                folders = @{ System = 'C:\WINDOWS\system32'; SystemX86 = 'C:\WINDOWS\SysWOW64' }
                files = $files
            })
        Use-FakeMachine -Machine $machine
        . "$PSScriptRoot/Import-ScanFunctions.ps1"
        $script:TotalSw = [System.Diagnostics.Stopwatch]::StartNew()
        $script:Elevated = $true
        $started = [System.Collections.Generic.List[string]]::new()
        Mock Start-HiddenProcess { $started.Add($StartInfo.FileName); $null }
        $entries = @([pscustomobject]@{ name = 'Visual Studio Community 2022'; version = '17.11.5'; location = 'C:\VS\Uninstall' })
        $facts = Get-VisualStudioFacts $entries
        @($facts.version, $facts.path) | Should -Be @($Version, $Folder)
        $started.Count | Should -Be 0
    }

    AfterAll {
        Remove-Module VelmarFakeWindows -ErrorAction Ignore
    }
}
