'use strict';
// Byte-level rules of the collector script: ASCII, LF, no mark, closing line, version, markers.

const BEGIN = '# >>> TEXT-BLOCK-BEGIN';
const END = '# <<< TEXT-BLOCK-END';

function check({ bytes }) {
  const problems = [];
  const add = (line, column, message) => problems.push({ line, column, message });
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) add(1, 1, 'starts with a UTF-8 byte-order mark');
  let line = 1;
  let column = 1;
  let nonAscii = 0;
  let carriage = 0;
  for (const b of bytes) {
    if (b >= 0x80 && nonAscii++ < 5) add(line, column, `non-ASCII byte 0x${b.toString(16)} (Chinese texts belong in the text pack, patterns use \\u escapes)`);
    if (b === 0x0d && carriage++ < 5) add(line, column, 'carriage return (line ends must be LF only)');
    if (b === 0x0a) {
      line++;
      column = 1;
    } else column++;
  }
  if (nonAscii > 5) add(0, 0, `${nonAscii - 5} more non-ASCII bytes`);
  if (carriage > 5) add(0, 0, `${carriage - 5} more carriage returns`);

  const text = bytes.toString('latin1');
  const lines = text.split('\n');
  if (!text.endsWith('\nexit 0\n')) add(lines.length, 1, 'the script must end with the line "exit 0" and one line feed');

  // The header comment is everything before the first line of code.
  const header = [];
  for (const l of lines) {
    if (l.trim() === '' || l.trimStart().startsWith('#')) header.push(l);
    else break;
  }
  const headerVersions = header.map((l) => /^#\s*collectorVersion:\s*(\S+)\s*$/.exec(l)).filter(Boolean);
  const assigned = [];
  lines.forEach((l, i) => {
    const m = /^\s*\$script:CollectorVersion\s*=\s*'([^']*)'\s*$/.exec(l);
    if (m) assigned.push({ version: m[1], line: i + 1 });
  });
  if (headerVersions.length !== 1) add(1, 1, `the header comment must hold one "collectorVersion: X" line (found ${headerVersions.length})`);
  if (assigned.length !== 1) add(1, 1, `expected one line "$script:CollectorVersion = '...'" (found ${assigned.length})`);
  if (headerVersions.length === 1 && assigned.length === 1 && headerVersions[0][1] !== assigned[0].version) {
    add(assigned[0].line, 1, `header says collectorVersion ${headerVersions[0][1]} but $script:CollectorVersion is '${assigned[0].version}'`);
  }

  const begins = [];
  const ends = [];
  lines.forEach((l, i) => {
    if (l.startsWith(BEGIN)) begins.push(i + 1);
    if (l.startsWith(END)) ends.push(i + 1);
  });
  if (begins.length !== 1) add(begins[1] || 1, 1, `the begin marker "${BEGIN}" must stand once (found ${begins.length})`);
  if (ends.length !== 1) add(ends[1] || 1, 1, `the end marker "${END}" must stand once (found ${ends.length})`);
  if (begins.length === 1 && ends.length === 1 && ends[0] < begins[0]) add(ends[0], 1, 'the end marker stands before the begin marker');
  return problems;
}

module.exports = { name: 'hygiene', check };
