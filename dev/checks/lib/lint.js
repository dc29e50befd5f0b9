'use strict';
// Windows PowerShell 5.1 rules: no syntax or cmdlet of later versions, nothing on standard
// output. A value that no one takes (an unused method result, a bare expression, a helper that
// returns something) is written to standard output and into the result of the enclosing
// function, so it must be assigned or cast to [void].
const { walk, nodesOfType, same, unwrap, at, codeOnly, positionOf, commands } = require('./powershell');

const BANNED_COMMANDS = new Map([
  ['write-host', 'Write-Host writes to the host; the collector has no console output'],
  ['write-output', 'Write-Output writes to standard output, which must stay empty'],
  ['echo', 'echo (Write-Output) writes to standard output, which must stay empty'],
  ['write', 'write (Write-Output) writes to standard output, which must stay empty'],
  ['invoke-expression', 'Invoke-Expression runs text as code'],
  ['iex', 'iex (Invoke-Expression) runs text as code'],
  ['out-host', 'Out-Host writes to the host, which is standard output here'],
  ['oh', 'oh (Out-Host) writes to the host, which is standard output here'],
  ['out-default', 'Out-Default writes to the host, which is standard output here'],
  ['join-string', 'Join-String is not in Windows PowerShell 5.1'],
]);

// Cmdlet verbs whose commands always produce output.
const OUTPUT_VERBS = /^(get|new|select|convertto|convertfrom|test|measure|sort|where|group|compare|resolve|join|split|read|format|invoke|foreach)-/;
// ... except these, which stay silent without -PassThru; and these others, which always speak.
const SILENT = new Set(['new-variable', 'new-alias']);
const ALWAYS_OUTPUT = new Set(['start-job', 'wait-job', 'receive-job', 'start-transcript', 'out-string', 'tee-object', 'convert-path']);

const STATEMENT_BLOCK_STOP = new Set(['pipeline', 'script_block_expression', 'sub_expression', 'array_expression', 'function_statement', 'hash_literal_expression']);

function isPrefix(token, word, min) {
  return token.length >= min && word.startsWith(token);
}

// Functions of the script that hand back a value with `return <value>`.
function valueFunctions(tree) {
  const out = new Set();
  for (const fn of nodesOfType(tree.rootNode, 'function_statement')) {
    const name = fn.namedChildren.find((c) => c.type === 'function_name');
    if (!name) continue;
    let returns = false;
    walk(fn, (n) => {
      if (!same(n, fn) && n.type === 'function_statement') return false;
      if (n.type === 'flow_control_statement' && /^return\b/i.test(n.text) && n.namedChildCount > 0) returns = true;
      return !returns;
    });
    if (returns) out.add(name.text.toLowerCase());
  }
  return out;
}

// Functions that hand back a list whole (`return , $list`): @() around a call of one of them
// nests the list inside a one-element array, and a loop over it then sees one joined item.
function wholeListFunctions(tree) {
  const out = new Set();
  for (const fn of nodesOfType(tree.rootNode, 'function_statement')) {
    const name = fn.namedChildren.find((c) => c.type === 'function_name');
    if (name && nodesOfType(fn, 'flow_control_statement').some((r) => /^return\s*,/i.test(r.text))) out.add(name.text.toLowerCase());
  }
  return out;
}

function nestedLists(tree, problems) {
  const whole = wholeListFunctions(tree);
  if (!whole.size) return;
  for (const arr of nodesOfType(tree.rootNode, 'array_expression')) {
    const list = arr.namedChildren.find((c) => c.type === 'statement_list');
    if (!list || list.namedChildCount !== 1) continue;
    const cmds = nodesOfType(list, 'command');
    const first = cmds.length ? cmds[0].childForFieldName('command_name') : null;
    if (first && whole.has(first.text.toLowerCase()) && list.namedChild(0).text.startsWith(first.text)) {
      problems.push({ ...at(arr), message: `${first.text} returns its list whole; @() around the call nests it: assign the result first` });
    }
  }
}

function isVoidCast(node) {
  let cast = node;
  while (cast && cast.type !== 'cast_expression' && cast.namedChildCount === 1) cast = cast.namedChild(0);
  if (!cast || cast.type !== 'cast_expression') return false;
  const type = cast.namedChildren.find((c) => c.type === 'type_literal');
  return !!type && /^\[\s*(system\.)?void\s*\]$/i.test(type.text);
}

function hasNullRedirection(node) {
  let found = false;
  walk(node, (n) => {
    if (/redirection/.test(n.type) && /\$null\s*$/i.test(n.text)) found = true;
    return !found;
  });
  return found;
}

// The statement lists whose statements' values go to standard output: the script body,
// function bodies, and the blocks of control statements standing in such a list.
function discardingLists(tree) {
  const lists = [];
  const fromStatement = (stmt) => {
    const blocks = [];
    walk(stmt, (n) => {
      if (!same(n, stmt) && STATEMENT_BLOCK_STOP.has(n.type)) return false;
      if (n.type === 'statement_block') {
        const list = n.namedChildren.find((c) => c.type === 'statement_list');
        if (list) blocks.push(list);
        return false;
      }
      return true;
    });
    return blocks;
  };
  const queue = [];
  const top = tree.rootNode.namedChildren.filter((c) => c.type === 'statement_list');
  queue.push(...top);
  for (const fn of nodesOfType(tree.rootNode, 'function_statement')) {
    for (const list of nodesOfType(fn, 'statement_list')) {
      // The body itself, or one of its begin/process/end blocks.
      let block = list.parent && list.parent.parent;
      if (list.parent && list.parent.type === 'statement_block' && block && block.type === 'named_block') {
        block = block.parent && block.parent.parent && block.parent.parent.parent;
      }
      if (block && block.type === 'script_block' && same(block.parent, fn)) queue.push(list);
    }
  }
  while (queue.length) {
    const list = queue.shift();
    lists.push(list);
    for (const stmt of list.namedChildren) {
      if (stmt.type !== 'pipeline' && stmt.type !== 'function_statement') queue.push(...fromStatement(stmt));
    }
  }
  return lists;
}

function definedFunctions(tree) {
  return new Set(nodesOfType(tree.rootNode, 'function_name').map((n) => n.text.toLowerCase()));
}

function unusedValues(tree, problems) {
  const returning = valueFunctions(tree);
  const defined = definedFunctions(tree);
  const speaks = (name) => ALWAYS_OUTPUT.has(name) || (OUTPUT_VERBS.test(name) && !SILENT.has(name) && !defined.has(name)) || returning.has(name);
  const add = (node, message) => problems.push({ ...at(node), message });
  for (const list of discardingLists(tree)) {
    for (const stmt of list.namedChildren) {
      if (stmt.type !== 'pipeline') continue;
      if (stmt.namedChildren.some((c) => c.type === 'assignment_expression')) continue;
      if (hasNullRedirection(stmt)) continue;
      const chain = stmt.namedChildren.find((c) => c.type === 'pipeline_chain') || stmt;
      const elements = chain === stmt ? [stmt.namedChild(0)] : chain.namedChildren.filter((c) => c.type !== 'comment');
      const last = elements[elements.length - 1];
      if (!last) continue;
      if (last.type === 'command') {
        const nameNode = last.childForFieldName('command_name');
        const name = nameNode ? nameNode.text.toLowerCase() : '';
        if (name === 'out-null') continue;
        const params = nodesOfType(last, 'command_parameter').map((p) => p.text.toLowerCase());
        if (params.some((p) => p === '-passthru' || p === '-passthru:$true')) {
          add(last, `the output of ${nameNode.text} -PassThru is not used; assign it or cast it to [void]`);
        } else if (returning.has(name) && elements.length === 1) {
          add(last, `the value of ${nameNode.text} is not used and goes to standard output; assign it or cast it to [void]`);
        } else if (speaks(name) && elements.length === 1) {
          add(last, `the output of ${nameNode.text} is not used and goes to standard output; assign it or pipe it to Out-Null`);
        } else if (speaks(name)) {
          add(last, `the output of this pipeline is not used and goes to standard output`);
        } else if (/^[&.]/.test(last.text) || /\.(exe|cmd|bat|com)$/.test(name)) {
          add(last, 'the output of this external program is not used and goes to standard output; capture it');
        } else if (!name.includes('-') && !defined.has(name)) {
          add(last, `${nameNode.text} is an external program or an alias: capture its output (and write cmdlets by their full names)`);
        }
        continue;
      }
      if (elements.length > 1) {
        add(last, 'the output of this pipeline is not used and goes to standard output');
        continue;
      }
      if (isVoidCast(last)) continue;
      const inner = unwrap(last);
      if (inner && /^(post|pre)_(increment|decrement)_expression$/.test(inner.type)) continue;
      if (inner && inner.type === 'invokation_expression') {
        add(inner, `the value of the method call ${inner.text.split('(')[0]}(...) is not used and goes to standard output; cast it to [void] or assign it`);
      } else {
        add(last, 'this value is not used and goes to standard output; assign it or cast it to [void]');
      }
    }
  }
}

// A script block's statements are its output: one whose value is a dropped method call
// (anything but the last, which is the block's result) joins what the block hands back.
function scriptBlockCalls(tree, problems) {
  for (const expr of nodesOfType(tree.rootNode, 'script_block_expression')) {
    const lists = nodesOfType(expr, 'statement_list').filter((list) => {
      let up = list.parent;
      while (up && !same(up, expr) && (up.type === 'script_block_body' || up.type === 'script_block' || up.type === 'statement_block' || up.type === 'named_block' || up.type === 'named_block_list')) up = up.parent;
      return up && same(up, expr);
    });
    for (const list of lists) {
      const stmts = list.namedChildren.filter((c) => c.type !== 'comment');
      for (const stmt of stmts.slice(0, -1)) {
        if (stmt.type !== 'pipeline' || stmt.namedChildren.some((c) => c.type === 'assignment_expression')) continue;
        const chain = stmt.namedChildren.find((c) => c.type === 'pipeline_chain') || stmt;
        if (chain.namedChildren.filter((c) => c.type !== 'comment').length !== 1 || hasNullRedirection(stmt)) continue;
        const last = chain === stmt ? stmt.namedChild(0) : chain.namedChildren.find((c) => c.type !== 'comment');
        if (!last || isVoidCast(last)) continue;
        const inner = unwrap(last);
        if (inner && inner.type === 'invokation_expression') {
          problems.push({ ...at(inner), message: `the value of the method call ${inner.text.split('(')[0]}(...) becomes output of the script block; cast it to [void] or assign it` });
        }
      }
    }
  }
}

function check({ source, tree }) {
  const problems = [];
  const add = (pos, message) => problems.push({ line: pos.line, column: pos.column, message });

  walk(tree.rootNode, (n) => {
    if (!n.isNamed && (n.type === '&&' || n.type === '||')) add(at(n), `pipeline chain operator ${n.type} is not in Windows PowerShell 5.1`);
    if (n.type === 'variable' && /^\$(global:)?(iswindows|islinux|ismacos|iscoreclr)$/i.test(n.text)) {
      add(at(n), `${n.text} does not exist in Windows PowerShell 5.1`);
    }
    if ((n.type === 'expandable_string_literal' || n.type === 'expandable_here_string_literal') && /`u\{/.test(n.text)) {
      add(at(n), 'the escape `u{...} is not in Windows PowerShell 5.1; use [char]0x....');
    }
    return true;
  });

  const code = codeOnly(source, tree);
  const scans = [
    [/\?\?=?/g, 'null-coalescing operator ?? is not in Windows PowerShell 5.1'],
    [/\?\.|\?\[/g, 'null-conditional member access is not in Windows PowerShell 5.1'],
    [/(?<![?$])\?(?![?.[])/g, "'?' outside a string: the ternary operator is not in Windows PowerShell 5.1 (write Where-Object for the alias)"],
    [/^[ \t]*clean[ \t]*\{/gim, 'the clean {} block is not in Windows PowerShell 5.1'],
    [/\[\s*(?:system\.)?console\s*\]::(?:write|writeline|out)\b/gi, '[Console] output goes to standard output, which must stay empty'],
    [/\$host\.ui\.(?:rawui\.)?write/gi, '$Host.UI output goes to standard output, which must stay empty'],
  ];
  for (const [re, message] of scans) {
    for (const m of code.matchAll(re)) add(positionOf(source, m.index), message);
  }
  const noComments = source.split('');
  walk(tree.rootNode, (n) => {
    if (n.type === 'comment') {
      for (let i = n.startIndex; i < n.endIndex; i++) noComments[i] = ' ';
      return false;
    }
    return true;
  });
  for (const m of noComments.join('').matchAll(/\butf8(no)?bom\b/gi)) add(positionOf(source, m.index), `encoding ${m[0]} is not in Windows PowerShell 5.1`);

  for (const cmd of commands(tree)) {
    const pos = at(cmd.node);
    if (BANNED_COMMANDS.has(cmd.name)) add(pos, BANNED_COMMANDS.get(cmd.name));
    for (const e of cmd.elements) {
      if (!e.param) continue;
      const p = e.param.slice(1);
      const isForEach = cmd.name === 'foreach-object' || cmd.name === '%' || cmd.name === 'foreach';
      if (p === 'parallel' || (isForEach && isPrefix(p, 'parallel', 2))) add(at(e.node), '-Parallel is not in Windows PowerShell 5.1; the collector runs sequentially');
      if (p === 'ashashtable' || (cmd.name === 'convertfrom-json' && isPrefix(p, 'ashashtable', 3))) add(at(e.node), '-AsHashtable is not in Windows PowerShell 5.1');
      if (cmd.name === 'convertfrom-json' && isPrefix(p, 'depth', 1)) add(at(e.node), 'ConvertFrom-Json has no -Depth in Windows PowerShell 5.1');
    }
  }

  unusedValues(tree, problems);
  scriptBlockCalls(tree, problems);
  nestedLists(tree, problems);
  problems.sort((a, b) => a.line - b.line || a.column - b.column);
  return problems;
}

module.exports = { name: 'lint', check };
