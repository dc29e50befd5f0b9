'use strict';
// Each check of the collector script is shown to catch what it is for, on small inline fixtures,
// and to stay quiet on sound code.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const { contextOf, runChecks } = require(path.join(root, 'dev', 'checks', 'run.js'));
const { regenerate } = require(path.join(root, 'dev', 'gen-texts'));

const realPack = fs.readFileSync(path.join(root, 'scripts', 'texts.json'));

async function problemsOf(check, source, extra = {}) {
  const bytes = Buffer.isBuffer(source) ? source : Buffer.from(source, 'latin1');
  const ctx = await contextOf({ bytes, packBytes: extra.packBytes || realPack, fieldTable: extra.fieldTable || null });
  if (extra.mcs) ctx.mcs = extra.mcs;
  const [result] = await runChecks(ctx, [check]);
  return result.problems;
}

// Runs a table of [label, source, expected] where expected is null (no problem) or a pattern
// that one of the problems must match, optionally with the line it must be reported on.
async function table(t, check, rows, extra) {
  for (const [label, source, expected, line] of rows) {
    await t.test(label, async () => {
      const problems = await problemsOf(check, source, extra);
      const texts = problems.map((p) => `${p.line}:${p.column} ${p.message}`);
      if (expected === null) {
        assert.deepEqual(texts, []);
      } else {
        const hit = problems.find((p) => expected.test(p.message) && (line === undefined || p.line === line));
        assert.ok(hit, `expected ${expected}${line ? ` on line ${line}` : ''}, got ${JSON.stringify(texts)}`);
      }
    });
  }
}

const FRAME = [
  '# Collector',
  '# collectorVersion: 2.0.0',
  "$script:CollectorVersion = '2.0.0'",
  '# >>> TEXT-BLOCK-BEGIN generated',
  "$script:TextB64 = @'",
  "'@",
  '# <<< TEXT-BLOCK-END',
  'exit 0',
  '',
].join('\n');

test('hygiene', async (t) => {
  await table(t, 'hygiene', [
    ['a sound frame passes', FRAME, null],
    ['a non-ASCII byte is found with its position', FRAME.replace('# Collector', '# Coll\u00e9ctor'), /non-ASCII byte 0xe9/, 1],
    ['a carriage return is found', FRAME.replace('exit 0\n', 'exit 0\r\n'), /carriage return/],
    ['a byte-order mark is found', `\u00ef\u00bb\u00bf${FRAME}`, /byte-order mark/],
    ['the script must end with exit 0 and one line feed', FRAME.replace('exit 0\n', 'exit 0'), /end with the line "exit 0"/],
    ['a blank line after exit 0 is refused', `${FRAME}\n`, /end with the line "exit 0"/],
    ['header and variable must name the same version', FRAME.replace("= '2.0.0'", "= '2.0.1'"), /header says collectorVersion 2.0.0/],
    ['the header must carry the version', FRAME.replace('# collectorVersion: 2.0.0\n', ''), /one "collectorVersion: X" line/],
    ['a doubled begin marker is found', FRAME.replace('# <<<', '# >>> TEXT-BLOCK-BEGIN again\n# <<<'), /begin marker .* once \(found 2\)/],
    ['markers out of order are found', FRAME.replace('# >>> TEXT-BLOCK-BEGIN generated', '# <<< TEXT-BLOCK-END').replace(/# <<< TEXT-BLOCK-END\nexit/, '# >>> TEXT-BLOCK-BEGIN\nexit'), /end marker stands before/],
  ]);
});

test('syntax', async (t) => {
  await table(t, 'syntax', [
    ['sound code passes', "function F {\n    param($A)\n    return $A\n}\n$x = F 1\n", null],
    ['an unclosed block is reported', 'if ($a) {\n    $b = 1\n', /missing|syntax error/],
    ['a broken expression is reported with its line', "$ok = 1\n$x = (1 + )\n", /syntax error|missing/, 2],
  ]);
});

test('Windows PowerShell 5.1 lint', async (t) => {
  await table(t, 'lint', [
    ['values that are taken pass', [
      '$list = New-Object System.Collections.ArrayList',
      '[void]$list.Add(1)',
      '$null = $list.Add(2)',
      '$list.Add(3) | Out-Null',
      '$i = 0',
      '$i++',
      "$items = @(Get-ChildItem -LiteralPath 'C:\\x' | Where-Object { $_.Length -gt 0 })",
      'function Get-One {',
      '    param($A)',
      '    return 1',
      '}',
      '$one = Get-One',
      "Import-Module -Name 'Storage'",
      "New-Variable -Name 'v' -Value 1",
      "Start-Sleep -Milliseconds 10",
      "Remove-Item -LiteralPath 'x'",
      'if ($one) {',
      '    [void][System.IO.Directory]::CreateDirectory($p)',
      '}',
      '$names = @($items | ForEach-Object { [void]$seen.Add($_); $_.Name.Trim() })',
      "$text = 'a ?? b ?. c ? d'",
      'if (-not $?) {',
      '    $failed = $true',
      '}',
      '# a comment may say $x ?? $y or Write-Host',
    ].join('\n'), null],
    ['an unused .Add at the top', '$list.Add(1)\n', /method call \$list\.Add\(\.\.\.\) is not used/],
    ['an unused .Add inside a function corrupts its result', 'function F {\n    param($A)\n    $list.Add($A)\n    return $list\n}\n', /method call \$list\.Add/, 3],
    ['an unused call inside try, foreach and if', 'try {\n    foreach ($a in $b) {\n        if ($a) {\n            $sb.Append($a)\n        }\n    }\n} catch {\n}\n', /method call \$sb\.Append/, 4],
    ['an unused call in a process or end block', 'function F {\n    process {\n        $list.Add(1)\n    }\n    end {\n        $sb.Append(2)\n    }\n}\n', /method call \$sb\.Append/, 6],
    ['a dropped call joins what a script block hands back', '$names = $items | ForEach-Object {\n    $list.Add($_)\n    $_.Name\n}\n', /\$list\.Add\(\.\.\.\) becomes output of the script block/, 2],
    ['Out-String whose text is dropped', '$a | Out-String\n', /output of this pipeline is not used/],
    ['a static call whose value is dropped', '[System.IO.Directory]::CreateDirectory($p)\n', /method call .*CreateDirectory/],
    ['a bare value', 'if ($a) {\n    $a\n}\n', /value is not used/],
    ['a helper that returns a value, called bare', 'function Get-Two {\n    return 2\n}\nGet-Two\n', /value of Get-Two is not used/],
    ['a cmdlet whose output is dropped', "Get-ChildItem -LiteralPath 'x'\n", /output of Get-ChildItem is not used/],
    ['an external program whose output is dropped', "& 'netsh.exe' 'x'\n", /external program/],
    ['an external program called by name', 'netsh advfirewall show allprofiles\n', /netsh is an external program or an alias/],
    ['a job whose object is dropped', 'Start-Job -ScriptBlock { 1 }\n', /output of Start-Job is not used/],
    ['-PassThru output dropped', 'Add-Member -InputObject $o -NotePropertyName a -NotePropertyValue 1 -PassThru\n', /-PassThru/],
    ['pipeline chain &&', 'Get-Item a && Get-Item b\n', /pipeline chain operator &&/],
    ['pipeline chain ||', '$x = Get-Item a || Get-Item b\n', /pipeline chain operator \|\|/],
    ['null-coalescing', '$x = $a ?? $b\n', /null-coalescing/],
    ['null-conditional access', '$x = ${a}?.b\n', /null-conditional/],
    ['ternary', '$x = $a ? 1 : 2\n', /ternary/],
    ['`u{} escape', '$x = "smile `u{263A}"\n', /`u\{/],
    ['clean block', 'function F {\n    process {\n    }\n    clean {\n    }\n}\n', /clean \{\} block/],
    ['ForEach-Object -Parallel', '$x = $a | ForEach-Object -Parallel { $_ }\n', /-Parallel/],
    ['ConvertFrom-Json -AsHashtable', '$x = ConvertFrom-Json -InputObject $s -AsHashtable\n', /-AsHashtable/],
    ['ConvertFrom-Json -Depth', '$x = ConvertFrom-Json -InputObject $s -Depth 5\n', /no -Depth/],
    ['utf8NoBOM', "Set-Content -LiteralPath 'x' -Value 1 -Encoding utf8NoBOM\n", /utf8NoBOM/],
    ['$IsWindows', 'if ($IsWindows) {\n    $x = 1\n}\n', /\$IsWindows does not exist/],
    ['Join-String', '$x = $a | Join-String -Separator ","\n', /Join-String/],
    ['Write-Host', "Write-Host 'x'\n", /Write-Host/],
    ['Write-Output', "Write-Output 'x'\n", /Write-Output/],
    ['Invoke-Expression', '$x = Invoke-Expression $code\n', /Invoke-Expression runs text/],
    ['@() around a function that returns its list whole', 'function Get-List {\n    return , $script:L\n}\n$a = Get-List\n$b = @(Get-List)\n', /returns its list whole/, 5],
    ['[Console]::WriteLine', "[void][Console]::WriteLine('x')\n", /\[Console\] output/],
    ['$Host.UI.WriteLine, even discarded', "[void]$Host.UI.WriteLine('x')\n", /\$Host\.UI output/],
    ['Out-Host at the end of a pipeline', "$a | Out-Host\n", /Out-Host writes to the host/],
  ]);
});

test('text pack', async (t) => {
  const withBlock = (body, pack = realPack) => regenerate(Buffer.from(FRAME.replace('exit 0\n', `${body}exit 0\n`), 'latin1'), pack);
  const pack = JSON.parse(realPack.toString('utf8'));
  const mutated = (change) => {
    const copy = JSON.parse(JSON.stringify(pack));
    change(copy);
    return Buffer.from(JSON.stringify(copy), 'utf8');
  };
  const rows = [
    ['known keys with a fresh block pass', withBlock("$a = Get-Text 'warnings.sectionSlow'\n$b = (Get-Text 'fmt.gb') -f '8'\nStop-Timer 'gpu' $timer\nStop-Timer 'cim' $timer\n"), null],
    ['a key the pack lacks', withBlock("$a = Get-Text 'warnings.noSuchWarning'\n"), /text key warnings\.noSuchWarning is not in the pack/],
    ['a key that names a group', withBlock("$a = Get-Text 'compat.cpu64'\n"), /names a group/],
    ['a key that is not a literal', withBlock('$a = Get-Text $key\n'), /one literal key in single quotes/],
    ['a key in double quotes', withBlock('$a = Get-Text "fmt.$k"\n'), /one literal key in single quotes/],
    ['the pack read around Get-Text', withBlock('$a = $script:T.fmt.gb\n'), /read texts through Get-Text/],
    ['a variable that is the pack under another case', withBlock('$t = Start-Timer\n'), /\$t is the text pack/],
    ['a section name without a label', withBlock("Stop-Timer 'gpus' $timer\n"), /section name gpus has no label/],
    ['a stale block', regenerate(Buffer.from(FRAME, 'latin1'), mutated((p) => { p.status.on = 'x'; })), /stale: run dev\/gen-texts/],
    ['a missing marker', Buffer.from(FRAME.replace('# <<< TEXT-BLOCK-END\n', ''), 'latin1'), /expected one line starting with "# <<< TEXT-BLOCK-END"/],
  ];
  await table(t, 'texts', rows);

  const packRows = [
    ['groups out of order', mutated((p) => { const s = p.status; delete p.status; p.status = s; }), /groups must be status, labels/],
    ['a group without its entries', mutated((p) => { delete p.labels.wlan; }), /labels must hold 22 entries \(found 21\)/],
    ['a compat check losing a text', mutated((p) => { delete p.compat.tpm.warnDisabled; }), /compat must hold 105 texts \(found 104\)/],
    ['elevationGains with a sixth text', mutated((p) => { p.elevationGains.push('x'); }), /elevationGains must be a list of 5 texts/],
    ['placeholders not numbered from {0}', mutated((p) => { p.fmt.gb = '{1} GB'; }), /fmt\.gb placeholders must be numbered from \{0\}/],
    ['a gap in the placeholders', mutated((p) => { p.fmt.diskAvail = '{0} / {2}'; }), /fmt\.diskAvail placeholders must be numbered/],
    ['a stray brace', mutated((p) => { p.fmt.inch = '{0} }'; }), /fmt\.inch holds a brace/],
    ['a key not in camel case', mutated((p) => { p.status.Yes = p.status.yes; delete p.status.yes; }), /"Yes" is not camel case/],
    ['a text that is not a text', mutated((p) => { p.status.on = 1; }), /status\.on must be a text/],
    ['an indented pack', Buffer.from(JSON.stringify(pack, null, 2), 'utf8'), /not compact/],
    ['Chinese written as escapes', Buffer.from(JSON.stringify(pack).replace('\u5df2\u6fc0\u6d3b', '\\u5df2\\u6fc0\\u6d3b'), 'utf8'), /not compact/],
    ['a byte-order mark', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), realPack]), /byte-order mark/],
  ];
  for (const [label, packBytes, expected] of packRows) {
    await t.test(label, async () => {
      // The block stays generated from the good pack so that only the pack itself is at fault.
      const problems = await problemsOf('texts', withBlock(''), { packBytes });
      assert.ok(problems.some((p) => expected.test(p.message)), `expected ${expected}, got ${JSON.stringify(problems.map((p) => p.message))}`);
    });
  }
});

test('record shapes', async (t) => {
  const fieldTable = { ScanResult: ['meta', 'items'], ScanMeta: ['scanMs', 'isAdmin'], Item: ['id', 'name', 'status'] };
  const good = [
    '# record: ScanMeta',
    '$meta = [ordered]@{',
    '    scanMs = 0',
    '    isAdmin = $false',
    '}',
    '$items = New-Object System.Collections.Generic.List[object]',
    '# record: Item',
    "[void]$items.Add([ordered]@{ id = 'a'; name = 'b'; status = 'pass' })",
    '# record: ScanResult',
    '$result = [ordered]@{',
    '    meta = $meta',
    '    items = @($items)',
    '}',
    '$plain = @{ any = 1 }',
    '',
  ].join('\n');
  await table(t, 'records', [
    ['announced literals with the model keys pass', good, null],
    ['a missing field', good.replace('    isAdmin = $false\n', ''), /ScanMeta literal: missing isAdmin/, 2],
    ['an unknown field', good.replace("status = 'pass'", "status = 'pass'; extra = 1"), /Item literal: unknown extra/],
    ['fields out of order', good.replace("id = 'a'; name = 'b'", "name = 'b'; id = 'a'"), /Item literal: order must be id, name, status/],
    ['a field spelt in another case', good.replace('scanMs = 0', 'scanms = 0'), /key scanms must be spelt scanMs/],
    ['a field given twice', good.replace('    isAdmin = $false\n', '    isAdmin = $false\n    isAdmin = $true\n'), /key isAdmin appears twice/],
    ['an [ordered] literal without an announcement', `${good}$x = [ordered]@{ a = 1 }\n`, /put "# record: <Type>" on the line above/],
    ['an announcement without a literal', `${good}# record: Item\n$x = 1\n`, /annotation without an \[ordered\] literal/],
    ['an unknown record type', good.replace('# record: Item', '# record: Items'), /unknown record type Items/],
    ['a section variable that holds no record', good.replace('# record: ScanMeta\n$meta = [ordered]@{', '$meta = @{'), /ScanResult\.meta: \$meta is not assigned an announced record/],
    ['no result record', good.replace(/# record: ScanResult[\s\S]*?\n}\n/, ''), /no ScanResult literal found/],
  ], { fieldTable });

  await t.test('without a field table the check fails', async () => {
    const problems = await problemsOf('records', good);
    assert.match(problems[0].message, /no field table/);
  });
});

test('C# handed to Add-Type', async (t) => {
  const typeDef = (body) => `Add-Type -TypeDefinition @'\n${body}\n'@ -ErrorAction Stop\n`;
  await table(t, 'csharp', [
    ['no Add-Type passes', '$x = 1\n', null],
    ['C# 5 passes', typeDef('public static class Feat {\n    public static int Twice(int x) { return x * 2; }\n}'), null],
    ['a source in a variable is followed', `$src = @'\npublic class Box { public int V; }\n'@\nAdd-Type -TypeDefinition $src\n`, null],
    ['a member definition is wrapped like Add-Type does', "Add-Type -Name 'K32' -Namespace 'Velmar' -MemberDefinition @'\n[DllImport(\"kernel32.dll\")]\npublic static extern bool IsProcessorFeaturePresent(int feature);\n'@\n", null],
    ['string interpolation is C# 6', typeDef('public static class Greet {\n    public static string Hi(string n) { return $"hi {n}"; }\n}'), /C# CS\d+: .*interpolated strings/, 3],
    ['an expression-bodied member is C# 6', typeDef('public static class Sq {\n    public static int Of(int x) => x * x;\n}'), /C# CS\d+: .*expression bodied/, 3],
    ['a plain compile error is reported on its script line', `$a = 1\n${typeDef('public class Broken {\n    int x = ;\n}')}`, /C# CS\d+/, 4],
    ['an expandable source is refused', 'Add-Type -TypeDefinition "public class A { }"\n', /must be single-quoted/],
    ['a source from a file is refused', "Add-Type -Path 'x.cs'\n", /from a file cannot be checked/],
  ]);
  await t.test('a missing compiler is reported, not passed', async () => {
    const problems = await problemsOf('csharp', typeDef('public class A { }'), { mcs: 'no-such-mcs-velmar' });
    assert.match(problems[0].message, /not found: install mono-mcs/);
  });
});
