'use strict';
// The generator of the text block, run as the command it is, on copies in a scratch folder.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const root = path.resolve(__dirname, '..', '..');
const genTexts = path.join(root, 'dev', 'gen-texts');

function scratch(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmar-gen-texts-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

function run(dir, ...args) {
  const r = spawnSync(process.execPath, [genTexts, '--texts', path.join(dir, 'texts.json'), '--script', path.join(dir, 'scan.ps1'), ...args], { encoding: 'utf8' });
  return { code: r.status, stderr: r.stderr };
}

// Bytes outside the block that a text-mode rewrite would disturb: a CR, a byte above 0x7f, no
// final line feed.
const HEAD = "# head\r\n$x = 'caf\u00e9'\n# >>> TEXT-BLOCK-BEGIN generated; do not edit\n$script:TextB64 = @'\n";
const TAIL = "'@\n# <<< TEXT-BLOCK-END\nexit 0";
const PACK = { status: { on: '\u5df2\u5f00\u542f', note: 'x'.repeat(150) }, list: ['\u2265 {0}'] };

function setUp(t, { pack = JSON.stringify(PACK, null, 2), block = 'stale\n', head = HEAD, tail = TAIL } = {}) {
  const dir = scratch(t);
  fs.writeFileSync(path.join(dir, 'texts.json'), pack);
  fs.writeFileSync(path.join(dir, 'scan.ps1'), Buffer.from(head + block + tail, 'latin1'));
  return dir;
}

test('writes the compact pack as Base64 lines of 100 and keeps every other byte', (t) => {
  const dir = setUp(t);
  assert.equal(run(dir).code, 0);
  const out = fs.readFileSync(path.join(dir, 'scan.ps1')).toString('latin1');
  assert.ok(out.startsWith(HEAD) && out.endsWith(TAIL), 'bytes outside the block changed');
  const lines = out.slice(HEAD.length, out.length - TAIL.length).split('\n').slice(0, -1);
  assert.ok(lines.length > 1);
  lines.slice(0, -1).forEach((l) => assert.equal(l.length, 100));
  assert.ok(lines[lines.length - 1].length <= 100 && lines[lines.length - 1].length > 0);
  const decoded = Buffer.from(lines.join(''), 'base64');
  assert.deepEqual(decoded, Buffer.from(JSON.stringify(PACK), 'utf8'));
  assert.equal(run(dir, '--check').code, 0, 'a fresh block is not stale');
});

test('--check reports a stale block and writes nothing', (t) => {
  const dir = setUp(t);
  assert.equal(run(dir).code, 0);
  fs.writeFileSync(path.join(dir, 'texts.json'), JSON.stringify({ ...PACK, extra: 'y' }));
  const before = fs.readFileSync(path.join(dir, 'scan.ps1'));
  const r = run(dir, '--check');
  assert.equal(r.code, 1);
  assert.match(r.stderr, /stale/);
  assert.deepEqual(fs.readFileSync(path.join(dir, 'scan.ps1')), before);
});

test('refuses a script whose block is not where the markers say', async (t) => {
  const cases = [
    ['no begin marker', { head: HEAD.replace('# >>> TEXT-BLOCK-BEGIN', '# >>> TEXT-BLOCK') }, /one line starting with "# >>> TEXT-BLOCK-BEGIN", found 0/],
    ['no end marker', { tail: TAIL.replace('# <<< TEXT-BLOCK-END', '#') }, /one line starting with "# <<< TEXT-BLOCK-END", found 0/],
    ['a doubled begin marker', { head: `# >>> TEXT-BLOCK-BEGIN old\n${HEAD}` }, /found 2/],
    ['a doubled end marker', { tail: `${TAIL}\n# <<< TEXT-BLOCK-END` }, /found 2/],
    ['markers in the wrong order', { head: HEAD.replace('# >>> TEXT-BLOCK-BEGIN', '# <<< TEXT-BLOCK-END'), tail: TAIL.replace('# <<< TEXT-BLOCK-END', '# >>> TEXT-BLOCK-BEGIN') }, /end marker must follow/],
    ['no here-string after the begin marker', { head: HEAD.replace("$script:TextB64 = @'", '$script:TextB64 = @"') }, /expected "\$script:TextB64 = @'" right after/],
    ['no closing line before the end marker', { tail: TAIL.replace("'@", '"@') }, /expected "'@" right before/],
  ];
  for (const [label, parts, expected] of cases) {
    await t.test(label, (tt) => {
      const dir = setUp(tt, parts);
      const before = fs.readFileSync(path.join(dir, 'scan.ps1'));
      for (const args of [[], ['--check']]) {
        const r = run(dir, ...args);
        assert.equal(r.code, 2);
        assert.match(r.stderr, expected);
      }
      assert.deepEqual(fs.readFileSync(path.join(dir, 'scan.ps1')), before);
    });
  }
});

test('refuses a pack that is not UTF-8 JSON without a mark', async (t) => {
  for (const [label, pack, expected] of [
    ['a byte-order mark', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('{}')]), /byte-order mark/],
    ['broken JSON', Buffer.from('{"a":'), /not valid UTF-8 JSON/],
    ['invalid UTF-8', Buffer.from([0x7b, 0x22, 0x61, 0x22, 0x3a, 0x22, 0xc3, 0x28, 0x22, 0x7d]), /not valid UTF-8 JSON/],
  ]) {
    await t.test(label, (tt) => {
      const dir = setUp(tt, { pack });
      const r = run(dir);
      assert.equal(r.code, 2);
      assert.match(r.stderr, expected);
    });
  }
});
