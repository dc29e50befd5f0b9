#!/usr/bin/env node
// Wall time of one scan of a machine file against the fake Windows (dev/scan) beside a bare
// start of the same PowerShell (dev/pwsh -NoProfile -Command exit) and a start of the fake's
// launcher that loads the fake and runs an empty bootstrap, run alternately. Prints the median
// and range of each, scan ÷ bare, and where the scan's time goes: PowerShell's start, loading
// the fake (with the launcher's own start), and the script with the runner; the shares are
// differences of medians, so they are approximate. A benchmark: it judges nothing, but a run that
// fails ends it with exit code 1.
//
//   node bench/fake_windows_scan.mjs [--rounds N] [--warm-up N] [--tool velmar_scan_once] [--machine FILE]
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const rounds = Number(option("--rounds", "7"));
const warmUp = Number(option("--warm-up", "1"));
const machine = option("--machine", join(root, "tests/machines/sample.json"));
const tool = option(
  "--tool",
  process.env.VELMAR_SCAN_TOOL ||
    ["build/test/src/scan/velmar_scan_once", "build/scan/src/scan/velmar_scan_once"].map((p) => join(root, p)).find(existsSync),
);
if (!tool || !existsSync(tool)) {
  console.error(`bench/fake_windows_scan: no velmar_scan_once (${tool ?? "not built"}); build it or pass --tool`);
  process.exit(2);
}

// The launcher as the runner starts it, with a bootstrap that only exits.
const emptyBootstrap = Buffer.from("exit 0", "utf16le").toString("base64");
const runs = {
  bare: [join(root, "dev/pwsh"), ["-NoProfile", "-Command", "exit"]],
  loaded: [
    join(root, "dev/fake-windows/powershell"),
    ["-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand", emptyBootstrap],
  ],
  scan: [join(root, "dev/scan"), [machine]],
};

function measure(name) {
  const [file, argv] = runs[name];
  const start = process.hrtime.bigint();
  const env = { ...process.env, VELMAR_SCAN_TOOL: tool, VELMAR_FAKE_MACHINE: machine };
  const run = spawnSync(file, argv, { env, encoding: "utf8", maxBuffer: 1 << 26 });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (run.status !== 0) {
    console.error(`bench/fake_windows_scan: ${name} failed (${run.status ?? run.signal}): ${run.stderr}`);
    process.exit(1);
  }
  return ms;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// First, unmeasured runs of each warm the file cache (and compile the fake's types once).
const names = Object.keys(runs);
for (let i = 0; i < warmUp; i++) names.forEach(measure);
const times = Object.fromEntries(names.map((name) => [name, []]));
for (let i = 0; i < rounds; i++) names.forEach((name) => times[name].push(measure(name)));
const fmt = (xs) => `${median(xs).toFixed(0)} ms [${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)}]`;
console.log(`${rounds} rounds each, alternately; median [range]`);
console.log(`bare pwsh    ${fmt(times.bare)}`);
console.log(`fake loaded  ${fmt(times.loaded)}   (the launcher, empty bootstrap)`);
console.log(`dev/scan     ${fmt(times.scan)}   (${machine})`);
console.log(`ratio        ${(median(times.scan) / median(times.bare)).toFixed(2)}×`);
const [bare, loaded, scan] = names.map((name) => median(times[name]));
const share = (ms) => `${ms.toFixed(0)} ms (${((100 * ms) / scan).toFixed(0)} %)`;
console.log(`of the scan  PowerShell's start ${share(bare)}, loading the fake ${share(loaded - bare)}, the script and the runner ${share(scan - loaded)}`);
