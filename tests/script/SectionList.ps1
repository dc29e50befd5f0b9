# The sections hand their lists over as List[object] made by New-Object; rule tests build their
# inputs the same way.
function New-SectionList {
    param([object[]]$Items)
    $list = New-Object 'System.Collections.Generic.List[object]'
    foreach ($entry in $Items) {
        [void]$list.Add($entry)
    }
    return , $list
}
