'use strict';
// The text pack: its source file, its generated block in the script, and every key the script
// looks up.
const path = require('path');
const { at, commands, verbatimText, nodesOfType } = require('./powershell');
const { regenerate, GenTextsError } = require('../../gen-texts');

// Group order and sizes: [group, kind, entries, texts].
const GROUPS = [
  ['status', 'texts', 14],
  ['labels', 'texts', 22],
  ['fmt', 'texts', 43],
  ['sections', 'texts', 12],
  ['warnings', 'texts', 27],
  ['elevationGains', 'list', 5],
  ['compat', 'objects', 17, 105],
  ['software', 'objects', 3, 16],
  ['score', 'objects', 1, 6],
];
const TOTAL_KEYS = 246;
const TOTAL_TEXTS = 250;
const SECTION_NAMES_WITHOUT_LABEL = new Set(['cim']);

function leaves(value, prefix, out) {
  if (Array.isArray(value)) {
    out.push({ key: prefix, value, list: true });
  } else if (value !== null && typeof value === 'object') {
    for (const [k, v] of Object.entries(value)) leaves(v, prefix ? `${prefix}.${k}` : k, out);
  } else {
    out.push({ key: prefix, value });
  }
  return out;
}

// Placeholders must be {0}..{n-1} without gaps, and no other brace may stand (the -f operator
// throws on a stray one).
function placeholderProblem(text) {
  const used = new Set([...text.matchAll(/\{(\d+)\}/g)].map((m) => Number(m[1])));
  if (/[{}]/.test(text.replace(/\{\d+\}/g, ''))) return 'holds a brace that is not a placeholder {n}';
  for (let i = 0; i < used.size; i++) if (!used.has(i)) return `placeholders must be numbered from {0} without gaps (found ${[...used].sort().map((n) => `{${n}}`).join(', ')})`;
  return null;
}

function packProblems(packBytes) {
  const problems = [];
  const add = (message) => problems.push({ file: 'texts', line: 0, column: 0, message });
  if (packBytes[0] === 0xef && packBytes[1] === 0xbb && packBytes[2] === 0xbf) add('starts with a byte-order mark');
  let text;
  let pack;
  try {
    text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(packBytes);
    pack = JSON.parse(text);
  } catch (e) {
    add(`not valid UTF-8 JSON: ${e.message}`);
    return { problems, pack: null };
  }
  if (JSON.stringify(pack) !== text) add('not compact: write it as JSON.stringify does (no white space, no escapes for Chinese characters)');
  if (pack === null || typeof pack !== 'object' || Array.isArray(pack)) {
    add('the pack must be one JSON object');
    return { problems, pack: null };
  }
  const order = Object.keys(pack);
  const expected = GROUPS.map((g) => g[0]);
  if (order.join(',') !== expected.join(',')) add(`groups must be ${expected.join(', ')} in this order (found ${order.join(', ')})`);
  for (const [group, kind, entries, texts] of GROUPS) {
    const v = pack[group];
    if (v === undefined) continue;
    if (kind === 'list') {
      if (!Array.isArray(v) || v.length !== entries) add(`${group} must be a list of ${entries} texts`);
      continue;
    }
    if (v === null || typeof v !== 'object' || Array.isArray(v)) {
      add(`${group} must be an object`);
      continue;
    }
    const n = Object.keys(v).length;
    if (n !== entries) add(`${group} must hold ${entries} entries (found ${n})`);
    if (kind === 'objects') {
      const inner = leaves(v, '', []);
      if (inner.length !== texts) add(`${group} must hold ${texts} texts (found ${inner.length})`);
      for (const [k, o] of Object.entries(v)) if (o === null || typeof o !== 'object' || Array.isArray(o)) add(`${group}.${k} must be an object of texts`);
    }
  }
  const all = leaves(pack, '', []);
  const textCount = all.reduce((n, l) => n + (l.list ? l.value.length : 1), 0);
  if (all.length !== TOTAL_KEYS) add(`the pack must hold ${TOTAL_KEYS} keys (found ${all.length})`);
  if (textCount !== TOTAL_TEXTS) add(`the pack must hold ${TOTAL_TEXTS} texts (found ${textCount})`);
  for (const l of all) {
    for (const part of l.key.split('.')) if (!/^[a-z][A-Za-z0-9]*$/.test(part)) add(`key ${l.key}: "${part}" is not camel case`);
    const values = l.list ? l.value : [l.value];
    values.forEach((t, i) => {
      const name = l.list ? `${l.key}[${i}]` : l.key;
      if (typeof t !== 'string') return add(`${name} must be a text`);
      if (t.trim() === '') add(`${name} is empty`);
      const p = placeholderProblem(t);
      if (p) add(`${name} ${p}`);
    });
  }
  return { problems, pack };
}

function lookup(pack, key) {
  let node = pack;
  for (const part of key.split('.')) {
    if (node === null || typeof node !== 'object' || Array.isArray(node) || !Object.prototype.hasOwnProperty.call(node, part)) return undefined;
    node = node[part];
  }
  return node;
}

// The literal first argument of a call (positional or after the named parameter), or null.
function literalArgument(cmd, paramName) {
  const els = cmd.elements;
  let i = 0;
  if (els[0] && els[0].param === paramName) i = 1;
  const e = els[i];
  if (!e || !e.arg) return { node: cmd.node, text: null };
  return { node: e.arg, text: verbatimText(e.arg) };
}

function check({ bytes, packBytes, tree, scriptPath, textsPath }) {
  const problems = [];
  const { problems: fromPack, pack } = packProblems(packBytes);
  const textsName = path.basename(textsPath || 'texts.json');
  for (const p of fromPack) problems.push({ file: textsName, line: 0, column: 0, message: p.message });

  try {
    const next = regenerate(bytes, packBytes, { script: path.basename(scriptPath || 'scan.ps1'), texts: textsName });
    if (!next.equals(bytes)) problems.push({ line: 0, column: 0, message: 'the text block is stale: run dev/gen-texts' });
  } catch (e) {
    if (!(e instanceof GenTextsError)) throw e;
    problems.push({ line: 0, column: 0, message: e.message });
  }

  // Only the text-pack region (from the block to its #endregion) may touch $script:T itself;
  // everything else goes through Get-Text, so that every key the script reads is seen here.
  const lines = bytes.toString('latin1').split('\n');
  const begin = lines.findIndex((l) => l.startsWith('# >>> TEXT-BLOCK-BEGIN'));
  let regionEnd = begin < 0 ? -1 : lines.findIndex((l, i) => i > begin && /^\s*#endregion\b/.test(l));
  if (regionEnd < 0) regionEnd = lines.findIndex((l) => l.startsWith('# <<< TEXT-BLOCK-END'));
  for (const v of nodesOfType(tree.rootNode, 'variable')) {
    if (!/^\$(script:)?T$/i.test(v.text)) continue;
    const row = v.startPosition.row;
    if (begin >= 0 && row > begin && row < regionEnd) continue;
    problems.push({ ...at(v), message: `${v.text} is the text pack $script:T (names ignore case): read texts through Get-Text 'dotted.key'` });
  }

  for (const cmd of commands(tree)) {
    if (cmd.name === 'get-text') {
      const extra = cmd.elements.length - (cmd.elements[0] && cmd.elements[0].param ? 2 : 1);
      const { node, text } = literalArgument(cmd, '-key');
      if (text === null) {
        problems.push({ ...at(node), message: "Get-Text takes one literal key in single quotes, such as 'warnings.sectionSlow'" });
        continue;
      }
      if (extra > 0) problems.push({ ...at(cmd.node), message: 'Get-Text takes one key and nothing else; fill templates with -f' });
      if (!pack) continue;
      const value = lookup(pack, text);
      if (value === undefined) problems.push({ ...at(node), message: `text key ${text} is not in the pack` });
      else if (typeof value !== 'string') problems.push({ ...at(node), message: `text key ${text} names a group, not a text` });
    }
    if (cmd.name === 'stop-timer' || cmd.name === 'add-sectionfailure' || cmd.name === 'get-sectionlabel') {
      const { node, text } = literalArgument(cmd, '-name');
      if (text === null || !pack) continue;
      if (!SECTION_NAMES_WITHOUT_LABEL.has(text) && typeof lookup(pack, `sections.${text}`) !== 'string') {
        problems.push({ ...at(node), message: `section name ${text} has no label in the pack group sections` });
      }
    }
  }
  return problems;
}

module.exports = { name: 'texts', check, packProblems, placeholderProblem };
