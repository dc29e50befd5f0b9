'use strict';
// Record shapes: every [ordered] literal is a report record, announced by a "# record: Type"
// line right above it, and its keys are the model's field names in declaration order.
const { nodesOfType, same, unwrap, at } = require('./powershell');

const ANNOTATION = /^\s*#\s*record:\s*(\S+)\s*$/;

function orderedCastOf(hash) {
  // hash_literal_expression <- unary_expression <- cast_expression([ordered])
  let n = hash.parent;
  while (n && n.type !== 'cast_expression' && n.childCount === 1) n = n.parent;
  if (!n || n.type !== 'cast_expression') return null;
  const type = n.namedChildren.find((c) => c.type === 'type_literal');
  if (!type || !/^\[\s*ordered\s*\]$/i.test(type.text)) return null;
  const operand = n.namedChildren.find((c) => !same(c, type));
  return operand && same(unwrap(operand), hash) ? n : null;
}

function keysOf(hash) {
  const body = hash.namedChildren.find((c) => c.type === 'hash_literal_body');
  if (!body) return [];
  return body.namedChildren
    .filter((c) => c.type === 'hash_entry')
    .map((entry) => {
      const k = entry.namedChildren.find((c) => c.type === 'key_expression');
      let name = k ? k.text : '';
      const quoted = /^'(.*)'$|^"(.*)"$/.exec(name);
      if (quoted) name = quoted[1] !== undefined ? quoted[1] : quoted[2];
      return { name, node: k || entry, value: entry.namedChildren.find((c) => !same(c, k)) };
    });
}

function describeDifference(actual, expected) {
  const missing = expected.filter((k) => !actual.includes(k));
  const extra = actual.filter((k) => !expected.includes(k));
  const parts = [];
  if (missing.length) parts.push(`missing ${missing.join(', ')}`);
  if (extra.length) parts.push(`unknown ${extra.join(', ')}`);
  if (!parts.length) parts.push(`order must be ${expected.join(', ')}`);
  return parts.join('; ');
}

function check({ tree, lines, fieldTable }) {
  const problems = [];
  const add = (pos, message) => problems.push({ line: pos.line, column: pos.column, message });
  if (!fieldTable) {
    add({ line: 0, column: 0 }, 'no field table of the report model was given (--field-table)');
    return problems;
  }
  const used = new Set();
  const recordOfVariable = new Map();

  for (const hash of nodesOfType(tree.rootNode, 'hash_literal_expression')) {
    const cast = orderedCastOf(hash);
    if (!cast) continue;
    const row = cast.startPosition.row;
    const m = row > 0 ? ANNOTATION.exec(lines[row - 1]) : null;
    if (!m) {
      add(at(cast), '[ordered] literals are report records: put "# record: <Type>" on the line above (use @{} or [pscustomobject] for anything else)');
      continue;
    }
    used.add(row - 1);
    const type = m[1];
    const expected = fieldTable[type];
    if (!expected) {
      add({ line: row, column: 1 }, `unknown record type ${type}`);
      continue;
    }
    const keys = keysOf(hash);
    const names = keys.map((k) => k.name);
    const seen = new Set();
    for (const k of keys) {
      if (seen.has(k.name.toLowerCase())) add(at(k.node), `${type}: key ${k.name} appears twice`);
      seen.add(k.name.toLowerCase());
      const caseTwin = expected.find((e) => e !== k.name && e.toLowerCase() === k.name.toLowerCase());
      if (caseTwin) add(at(k.node), `${type}: key ${k.name} must be spelt ${caseTwin}`);
    }
    if (names.join(',') !== expected.join(',')) add(at(cast), `${type} literal: ${describeDifference(names, expected)}`);

    // Remember which record a variable holds, for the result record below.
    let a = cast.parent;
    while (a && a.type !== 'assignment_expression' && a.type !== 'hash_entry' && a.childCount === 1) a = a.parent;
    if (a && a.type === 'pipeline') a = a.parent;
    if (a && a.type === 'assignment_expression') {
      const left = a.namedChildren.find((c) => c.type === 'left_assignment_expression');
      if (left) recordOfVariable.set(left.text.toLowerCase().replace(/^\$script:/, '$'), type);
    }
    if (type === 'ScanResult') {
      // Each section that is a plain variable must hold an announced record or a list.
      for (const k of keys) {
        const v = k.value ? unwrap(k.value) : null;
        if (!v || v.type !== 'variable') continue;
        const name = v.text.toLowerCase().replace(/^\$script:/, '$');
        if (!recordOfVariable.has(name) && !listVariables(tree).has(name)) {
          add(at(v), `ScanResult.${k.name}: ${v.text} is not assigned an announced record literal`);
        }
      }
    }
  }
  lines.forEach((l, i) => {
    if (ANNOTATION.test(l) && !used.has(i)) add({ line: i + 1, column: 1 }, 'record annotation without an [ordered] literal on the next line');
  });
  if (!problems.length && ![...used].some((i) => ANNOTATION.exec(lines[i])[1] === 'ScanResult')) {
    add({ line: 0, column: 0 }, 'no ScanResult literal found');
  }
  return problems;
}

// Variables assigned a list (New-Object ...List... or @()), which records may hold as lists.
let listCache = null;
function listVariables(tree) {
  if (listCache && listCache.tree === tree) return listCache.names;
  const names = new Set();
  for (const a of nodesOfType(tree.rootNode, 'assignment_expression')) {
    const left = a.namedChildren.find((c) => c.type === 'left_assignment_expression');
    const right = a.namedChildren.find((c) => !same(c, left) && c.type !== 'assignement_operator');
    if (!left || !right) continue;
    if (/^New-Object\s+'?(System\.)?Collections\.Generic\.List\[/i.test(right.text) || /^@\(/.test(right.text)) {
      names.add(left.text.toLowerCase().replace(/^\$script:/, '$'));
    }
  }
  listCache = { tree, names };
  return names;
}

module.exports = { name: 'records', check };
