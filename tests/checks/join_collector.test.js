'use strict';
// The join of the collector's sources and its line map, on a small source folder.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const { join, locate, JoinError } = require(path.join(root, 'dev', 'join-collector'));
const { format } = require(path.join(root, 'dev', 'checks', 'run.js'));

function sources(t, order, files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmar-join-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.writeFileSync(path.join(dir, 'order.txt'), order);
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

test('joins in listed order with a blank line between files and maps each line back', (t) => {
  const dir = sources(t, '# comment\n\nb/two.ps1\na/one.ps1\n', { 'a/one.ps1': 'exit 0\n', 'b/two.ps1': '$a = 1\n$b = 2\n' });
  const { bytes, map } = join(dir);
  assert.equal(bytes.toString(), '$a = 1\n$b = 2\n\nexit 0\n');
  const rel = (f) => path.relative(root, path.join(dir, f));
  assert.deepEqual(map, [
    { file: rel('b/two.ps1'), first: 1, count: 2, from: 1 },
    { file: rel('a/one.ps1'), first: 4, count: 1, from: 1 },
  ]);
  assert.deepEqual(locate(map, 2), { file: rel('b/two.ps1'), line: 2 });
  assert.deepEqual(locate(map, 4), { file: rel('a/one.ps1'), line: 1 });
  assert.equal(locate(map, 3), null);
  assert.equal(format('joined', 'hygiene', { line: 4, column: 3, message: 'm' }, map), `${rel('a/one.ps1')}:1:3 (joined line 4): hygiene: m`);
  assert.equal(format('joined', 'texts', { line: 0, column: 0, message: 'm' }, map), 'joined: texts: m');
});

test('places a divided file\'s definitions and its run where each is listed, mapping both back', (t) => {
  const section = 'function Get-A { 1 }\n\n# -- run --\n$a = Get-A\n';
  const dir = sources(t, 's.ps1 definitions\nh.ps1\ns.ps1 run\n', { 's.ps1': section, 'h.ps1': '$h = 0\n' });
  const { bytes, map } = join(dir);
  assert.equal(bytes.toString(), 'function Get-A { 1 }\n\n$h = 0\n\n# -- run --\n$a = Get-A\n');
  const rel = (f) => path.relative(root, path.join(dir, f));
  assert.deepEqual(locate(map, 1), { file: rel('s.ps1'), line: 1 });
  assert.deepEqual(locate(map, 6), { file: rel('s.ps1'), line: 4 });
});

test('refuses sources that would not join into whole lines, and doubled, missing or misplaced entries', (t) => {
  const divided = { 's.ps1': 'function F { }\n# -- run --\nF\n' };
  const cases = [
    ['one.ps1\n', { 'one.ps1': 'exit 0' }, /must end with a line feed/],
    ['one.ps1\n', { 'one.ps1': '' }, /must end with a line feed/],
    ['one.ps1\none.ps1\n', { 'one.ps1': 'x\n' }, /stands twice/],
    ['gone.ps1\n', {}, /cannot read/],
    ['s.ps1\n', divided, /run marker in a file listed whole/],
    ['s.ps1 run\n', divided, /listed for its run only/],
    ['s.ps1 run\ns.ps1 definitions\n', divided, /definitions must come before its run/],
    ['s.ps1 definitions\ns.ps1 definitions\ns.ps1 run\n', divided, /stands twice/],
    ['s.ps1 definitions\ns.ps1 run\n', { 's.ps1': 'F\n' }, /needs one line "# -- run --", found 0/],
    ['s.ps1 body\n', divided, /optionally followed by "definitions" or "run"/],
  ];
  for (const [order, files, message] of cases) {
    assert.throws(() => join(sources(t, order, files)), (e) => e instanceof JoinError && message.test(e.message));
  }
});
