// Prints the Brotli size of every built page file and their total, the
// figure that the program carries inside itself.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const TARGET = 500_000;
const root = new URL("../dist/", import.meta.url).pathname;

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    return statSync(p).isDirectory() ? files(p) : [p];
  });
}

let total = 0;
const rows = files(root)
  .sort()
  .map((p) => {
    const raw = readFileSync(p);
    const br = brotliCompressSync(raw, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: 11,
        [constants.BROTLI_PARAM_SIZE_HINT]: raw.length,
      },
    }).length;
    total += br;
    return `  ${relative(root, p).padEnd(40)} ${String(raw.length).padStart(9)} B  → ${String(br).padStart(8)} B br`;
  });
console.log(`page files (${rows.length}):\n${rows.join("\n")}`);
console.log(
  `page total Brotli size: ${total} bytes (target ≤ ${TARGET})${total > TARGET ? "  ABOVE TARGET" : ""}`,
);
