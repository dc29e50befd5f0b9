#region rule helpers
# Every check and every score part is a function of its inputs: the compat and score sections
# only gather the inputs, so a table of values exercises each rule without a scan. Lists are
# walked with foreach as given, never wrapped in @(): PowerShell 7, which runs these rules in
# the tests, fails on @() around a List[object] made by New-Object.

# A value as invariant text (64, not 64.0; 15.9 stays 15.9); null gives the empty text.
function Format-Number {
    param(
        $Value
    )
    if ($null -eq $Value) {
        return ''
    }
    return [string]$Value
}

# Rounded to one decimal, ties to the even neighbour, as the texts of the checks show it.
function Round-Tenth {
    param(
        [double]$Value
    )
    return [Math]::Round($Value * 10.0) / 10.0
}

# Bytes as whole GB (1,073,741,824 bytes), ties to the even neighbour.
function Get-WholeGb {
    param(
        [double]$Bytes
    )
    return [long][Math]::Round($Bytes / 1073741824.0)
}

function Test-Blank {
    param(
        $Value
    )
    return [string]::IsNullOrWhiteSpace([string]$Value)
}

# Windows writes trade marks into processor and adapter names ("Intel(R) Core(TM) Ultra 7 155H");
# every name rule looks at the name without them.
function Remove-BrandMarks {
    param(
        $Name
    )
    if ($null -eq $Name) {
        return ''
    }
    return ([string]$Name -replace '\((R|TM|C)\)|\u00AE|\u2122', '')
}

# The processor model rules, first match deciding: which rule matched, the verdict it gives and,
# for Core i names, the generation read from the model number.
function Get-CpuModelClass {
    param(
        $Brand
    )
    $name = Remove-BrandMarks $Brand
    $class = [pscustomobject]@{
        Rule = 'none'
        Status = 'warn'
        IntelGen = $null
        RyzenDigit = $null
    }
    if ($name -match 'core\s*ultra') {
        $class.Rule = 'coreUltra'
        $class.Status = 'pass'
    } elseif ($name -match 'i[3579]\s*-?\s*(\d{4,5})') {
        $model = $Matches[1]
        # Five digits carry a two-digit generation (10750H); so do four beginning with 1, the
        # 10th to 13th generation mobile parts (1165G7): no four-digit Core i model is first
        # generation.
        if ($model.Length -eq 5 -or $model[0] -eq '1') {
            $class.IntelGen = [int]$model.Substring(0, 2)
        } else {
            $class.IntelGen = [int]$model.Substring(0, 1)
        }
        $class.Rule = 'coreI'
        # The 2017 Core X parts (7800X, 7820X, 7900X to 7980XE) are supported despite their 7.
        if ($class.IntelGen -ge 8 -or $name -match 'i[79]\s*-?\s*7[89]\d\dx') {
            $class.Status = 'pass'
        } else {
            $class.Status = 'fail'
        }
    } elseif ($name -match '\bcore\s*[3579]\s+\d{3}(?!\d)') {
        # Core 5 120U, Core 7 150U: the series that followed the Core i names.
        $class.Rule = 'coreSeries'
        $class.Status = 'pass'
    } elseif ($name -match '(pentium|celeron|atom)') {
        $class.Rule = 'entry'
    } elseif ($name -match 'ryzen\s*ai') {
        $class.Rule = 'ryzenAi'
        $class.Status = 'pass'
    } elseif ($name -match 'ryzen') {
        $class.Rule = 'ryzen'
        if ($name -match '(\d{4})([a-z]*)') {
            $run = $Matches[1]
            $suffix = $Matches[2]
            $class.RyzenDigit = [int]([string]([int]$run)).Substring(0, 1)
            # The 2000 parts with graphics (2200G, 2400GE, 2500U, 2800H) are first-generation Zen.
            $firstZenApu = $run[0] -eq '2' -and @('g', 'ge', 'u', 'h') -contains $suffix.ToLowerInvariant()
            if ($class.RyzenDigit -ge 2 -and -not $firstZenApu) {
                $class.Status = 'pass'
            } else {
                $class.Status = 'fail'
            }
        }
    } elseif ($name -match 'xeon|athlon|sempron') {
        $class.Rule = 'server'
    }
    return $class
}

# The volume Windows runs from: the first logical disk whose DeviceID is the SystemDrive.
function Find-SystemVolume {
    param(
        $LogicalDisks,
        $SystemDrive
    )
    if (Test-Blank $SystemDrive) {
        return $null
    }
    foreach ($volume in $LogicalDisks) {
        if ($null -ne $volume -and [string]$volume.DeviceID -eq [string]$SystemDrive) {
            return $volume
        }
    }
    return $null
}
#endregion
