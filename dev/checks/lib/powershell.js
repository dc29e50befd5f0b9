'use strict';
// Loads the PowerShell grammar once per process and offers small tree helpers.
const v8 = require('v8');
const { Parser, Language } = require('web-tree-sitter');

// The grammar is a large WebAssembly module: optimising it in the background costs about ten
// seconds of CPU for a parse that takes well under one, so keep to the baseline compiler.
v8.setFlagsFromString('--liftoff-only');

let parserPromise = null;

function loadParser() {
  if (!parserPromise) {
    parserPromise = (async () => {
      await Parser.init();
      const language = await Language.load(require.resolve('tree-sitter-powershell/tree-sitter-powershell.wasm'));
      const parser = new Parser();
      parser.setLanguage(language);
      return parser;
    })();
  }
  return parserPromise;
}

async function parse(source) {
  const parser = await loadParser();
  const tree = parser.parse(source);
  if (!tree) throw new Error('the PowerShell parser gave no tree');
  return tree;
}

// Depth-first walk over every node (named and anonymous); `visit` returning false skips children.
function walk(node, visit) {
  const cursor = node.walk();
  let descend = visit(cursor.currentNode) !== false;
  for (;;) {
    if (descend && cursor.gotoFirstChild()) {
      descend = visit(cursor.currentNode) !== false;
      continue;
    }
    for (;;) {
      if (cursor.currentDepth === 0) return;
      if (cursor.gotoNextSibling()) break;
      cursor.gotoParent();
    }
    descend = visit(cursor.currentNode) !== false;
  }
}

function nodesOfType(root, types) {
  return root.descendantsOfType([].concat(types));
}

// Node objects are created afresh on every access: compare them by id.
function same(a, b) {
  return !!a && !!b && a.id === b.id;
}

// Descends through the chain of single-child wrapper nodes the grammar builds for expressions.
function unwrap(node) {
  let n = node;
  while (n && n.namedChildCount === 1 && n.childCount === 1) n = n.namedChild(0);
  return n;
}

function at(node) {
  return { line: node.startPosition.row + 1, column: node.startPosition.column + 1 };
}

// The source with strings and comments blanked out (line ends kept), for token scans of code.
function codeOnly(source, tree) {
  const chars = source.split('');
  walk(tree.rootNode, (n) => {
    if (n.type === 'comment' || n.type === 'string_literal') {
      for (let i = n.startIndex; i < n.endIndex; i++) if (chars[i] !== '\n') chars[i] = ' ';
      return false;
    }
    return true;
  });
  return chars.join('');
}

function positionOf(source, index) {
  let line = 1;
  let last = -1;
  for (let i = 0; i < index; i++) {
    if (source.charCodeAt(i) === 10) {
      line++;
      last = i;
    }
  }
  return { line, column: index - last };
}

// Every command of the script: its lower-cased name, the name node and its elements in order
// (parameters as { param: '-name' }, arguments as { arg: node }).
function commands(tree) {
  return nodesOfType(tree.rootNode, 'command').map((node) => {
    const nameNode = node.childForFieldName('command_name');
    const elements = [];
    const list = node.childForFieldName('command_elements');
    if (list) {
      for (const c of list.namedChildren) {
        if (c.type === 'command_argument_sep') continue;
        if (c.type === 'command_parameter') elements.push({ param: c.text.toLowerCase().replace(/:$/, ''), node: c });
        else elements.push({ arg: c, node: c });
      }
    }
    return { node, nameNode, name: nameNode ? nameNode.text.toLowerCase() : '', elements };
  });
}

// The text of a single-quoted literal ('...' with '' for a quote), or null for anything else.
function verbatimText(node) {
  const n = unwrap(node);
  if (!n || n.type !== 'verbatim_string_characters') return null;
  const t = n.text;
  if (!t.startsWith("'") || !t.endsWith("'") || t.length < 2) return null;
  return t.slice(1, -1).replace(/''/g, "'");
}

module.exports = { loadParser, parse, walk, nodesOfType, same, unwrap, at, codeOnly, positionOf, commands, verbatimText };
