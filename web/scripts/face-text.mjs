// The characters each page face sets: printable ASCII plus every character of
// the literal texts that the page's sources pass to that face's mark
// (`display("…")` or `hand("…")`, src/lib/faces.ts). The build cuts each face
// to its own set, so neither carries the other's glyphs nor those of body text.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const web = fileURLToPath(new URL("..", import.meta.url));
const SOURCE = /\.(tsx?)$/;
const MARK = /\b(display|hand)\(\s*(?:"((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)')\s*\)/g;

function sourceFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) return sourceFiles(p);
    return SOURCE.test(name) && !/\.test\.tsx?$/.test(name) ? [p] : [];
  });
}

/** The marked texts of each face, as found in the sources. */
export function faceTexts(dir = join(web, "src")) {
  const texts = { display: [], hand: [] };
  for (const file of sourceFiles(dir)) {
    for (const m of readFileSync(file, "utf8").matchAll(MARK)) {
      texts[m[1]].push(JSON.parse(`"${(m[2] ?? m[3]).replace(/\\'/g, "'")}"`));
    }
  }
  return texts;
}

/** Printable ASCII plus the characters of the face's marked texts, sorted. */
export function faceCharacters(face, dir) {
  const chars = new Set();
  for (let c = 0x20; c <= 0x7e; c++) chars.add(String.fromCodePoint(c));
  for (const text of faceTexts(dir)[face]) for (const ch of text) chars.add(ch);
  return [...chars].sort((a, b) => a.codePointAt(0) - b.codePointAt(0)).join("");
}
