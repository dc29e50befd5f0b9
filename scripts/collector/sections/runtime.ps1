#region section runtime
# record: RuntimeInfo
$runtime = [ordered]@{
    dotnetFramework = @()
    dotnetRuntimes = @()
    vcpp = @()
    # record: DirectXInfo
    directx = [ordered]@{
        version = $null
        major = $null
        d3d12 = $null
        wddm = $null
        featureLevel = $null
    }
    # record: Webview2Info
    webview2 = [ordered]@{
        installed = $null
        version = $null
    }
    java = @()
    node = $null
    python = $null
    git = $null
    # record: WslInfo
    wsl = [ordered]@{
        installed = $null
        version = $null
        distros = @()
    }
    powershellVersion = $null
    software = @()
}
$sectionTimer = Start-Timer
try {
    $frameworkList = Get-NetFrameworkList
    $runtime.dotnetFramework = @($frameworkList)
    $dotnetCmd = Get-CommandSource 'dotnet.exe'
    $runtimeList = Get-DotnetRuntimes $dotnetCmd
    $runtime.dotnetRuntimes = @($runtimeList)
    $uninstallEntries = Get-UninstallEntries
    $vcppList = Get-VcppRuntimes $uninstallEntries
    $runtime.vcpp = @($vcppList)
    Set-DirectXFacts $runtime.directx (Get-RegItem -Path 'HKLM:\SOFTWARE\Microsoft\DirectX') (Get-D3d12DllPresent)
    $webview2Version = Get-Webview2Version
    $runtime.webview2.installed = ($null -ne $webview2Version)
    $runtime.webview2.version = $webview2Version
    $javaList = Get-JavaTools
    $runtime.java = @($javaList)
    $runtime.node = Get-NodeTool
    $runtime.python = Get-PythonTool
    $runtime.git = Get-GitTool
    $serviceNames = Get-LowerNames (Get-ServiceKeyNames)
    Set-WslFacts $runtime.wsl $serviceNames
    $softwareList = Find-InstalledSoftware $uninstallEntries $serviceNames $dotnetCmd
    $runtime.software = @($softwareList)
    $runtime.powershellVersion = [string](Get-PowerShellVersion)
} catch {
    Add-SectionFailure 'runtime' $_.Exception.Message
}
Stop-Timer 'runtime' $sectionTimer
#endregion
