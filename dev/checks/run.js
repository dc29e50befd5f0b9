#!/usr/bin/env node
'use strict';
// Runs the checks of the collector script in one process and prints every problem as
// file:line:column: check: message. Exit code 1 when any check fails.
//
//   node dev/checks/run.js [--script FILE] [--texts FILE] [--field-table PROGRAM] [--only a,b]
//
// Without --script the collector's sources are joined as the build joins them, and each problem
// names the source file and line (the joined line in brackets).
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { parse } = require('./lib/powershell');
const { join, locate } = require('../join-collector');

const CHECKS = ['hygiene', 'syntax', 'lint', 'texts', 'records', 'csharp'].map((n) => require(`./lib/${n}`));

function readFieldTable(program) {
  const out = execFileSync(program, [], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  const table = JSON.parse(out);
  for (const [type, keys] of Object.entries(table)) {
    if (!Array.isArray(keys) || keys.some((k) => typeof k !== 'string')) throw new Error(`field table: ${type} is not a list of keys`);
  }
  return table;
}

// Everything a check may look at, read once.
async function contextOf({ bytes, packBytes, fieldTable = null, scriptPath = 'scan.ps1', textsPath = 'texts.json' }) {
  const source = bytes.toString('latin1');
  return {
    scriptPath,
    textsPath,
    bytes,
    source,
    lines: source.split('\n'),
    tree: await parse(source),
    packBytes: packBytes || Buffer.from('{}'),
    fieldTable,
  };
}

// joined: the join of the collector's sources, used when no script is named.
async function context({ script, texts, fieldTable }, joined = null) {
  return contextOf({
    bytes: script ? fs.readFileSync(script) : (joined || join()).bytes,
    packBytes: texts ? fs.readFileSync(texts) : null,
    fieldTable,
    scriptPath: script || 'scripts/collector',
    textsPath: texts,
  });
}

async function runChecks(ctx, only) {
  const results = [];
  for (const c of CHECKS) {
    if (only && !only.includes(c.name)) continue;
    results.push({ name: c.name, problems: await c.check(ctx) });
  }
  return results;
}

// map: the join's line map when the script was joined from its sources, else null.
function format(file, check, p, map = null) {
  let where = p.line ? `${p.file || file}:${p.line}:${p.column}` : p.file || file;
  const source = map && p.line && !p.file ? locate(map, p.line) : null;
  if (source) where = `${source.file}:${source.line}:${p.column} (joined line ${p.line})`;
  return `${where}: ${check}: ${p.message}`;
}

async function main() {
  const root = path.resolve(__dirname, '..', '..');
  const opts = { script: null, texts: path.join(root, 'scripts', 'texts.json'), fieldTable: null, only: null };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--script') opts.script = path.resolve(value());
    else if (a === '--texts') opts.texts = path.resolve(value());
    else if (a === '--field-table') opts.fieldTable = readFieldTable(path.resolve(value()));
    else if (a === '--only') opts.only = value().split(',');
    else throw new Error(`unknown argument: ${a}`);
  }
  const joined = opts.script ? null : join();
  const ctx = await context(opts, joined);
  const results = await runChecks(ctx, opts.only);
  const map = joined ? joined.map : null;
  const file = opts.script ? path.relative(process.cwd(), opts.script) || opts.script : 'scripts/collector (joined)';
  let failed = 0;
  for (const r of results) {
    if (r.problems.length) {
      failed++;
      for (const p of r.problems) process.stdout.write(`${format(file, r.name, p, map)}\n`);
      process.stdout.write(`FAIL ${r.name} (${r.problems.length})\n`);
    } else process.stdout.write(`ok ${r.name}\n`);
  }
  process.stdout.write(`${results.length - failed} passed, ${failed} failed\n`);
  process.exitCode = failed ? 1 : 0;
}

if (require.main === module) {
  main().catch((e) => {
    process.stderr.write(`script checks: ${e.message}\n`);
    process.exitCode = 2;
  });
}

module.exports = { context, contextOf, runChecks, readFieldTable, format, CHECKS };
