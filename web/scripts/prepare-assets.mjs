// Writes the generated page assets before the bundler runs:
// - the two Chinese faces cut to the characters the page's sources use plus
//   printable ASCII, as WOFF2 (web/assets/fonts/*.woff2);
// - the theme figure's pictures rasterised from their SVG drawings
//   (web/assets/pictures/*.png, *.webp).
// Outputs are skipped when their inputs have not changed.
import { createHash } from "node:crypto";
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import sharp from "sharp";
import subsetFont from "subset-font";

const web = fileURLToPath(new URL("..", import.meta.url));
const fontsDir = join(web, "assets/fonts");
const picturesDir = join(web, "assets/pictures");

export const FACES = [
  { out: "zcool-xiaowei.woff2", pkg: "@fontsource/zcool-xiaowei", file: "zcool-xiaowei-chinese-simplified-400-normal.woff2" },
  { out: "ma-shan-zheng.woff2", pkg: "@fontsource/ma-shan-zheng", file: "ma-shan-zheng-chinese-simplified-400-normal.woff2" },
];

export const PICTURES = [
  { src: "avatar.svg", out: "avatar.png", width: 152, height: 152, format: "png" },
  { src: "portrait.svg", out: "portrait.webp", width: 360, height: 497, format: "webp" },
  { src: "silhouette.svg", out: "silhouette.webp", width: 245, height: 560, format: "webp" },
];

const SOURCE_EXT = /\.(tsx?|css|html)$/;
// Never set in the page's display or brush face: the exported report (system
// faces only) and the browser preview's demo data.
const NOT_PAGE_TEXT = [join(web, "src/export"), join(web, "src/sample.ts")];

function sourceFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const p = join(dir, name);
    if (NOT_PAGE_TEXT.includes(p)) return [];
    if (statSync(p).isDirectory()) return sourceFiles(p);
    return SOURCE_EXT.test(name) && !/\.test\.tsx?$/.test(name) ? [p] : [];
  });
}

/** Every character the page's sources use, plus printable ASCII, sorted. */
export function pageCharacters() {
  const chars = new Set();
  for (let c = 0x20; c <= 0x7e; c++) chars.add(String.fromCodePoint(c));
  for (const file of [join(web, "index.html"), ...sourceFiles(join(web, "src"))]) {
    for (const ch of readFileSync(file, "utf8")) {
      if (ch.codePointAt(0) > 0x7e) chars.add(ch);
    }
  }
  return [...chars].sort((a, b) => a.codePointAt(0) - b.codePointAt(0)).join("");
}

const digest = (...parts) => createHash("sha256").update(parts.join("\0")).digest("hex");

function fresh(out, key) {
  const stamp = `${out}.key`;
  return existsSync(out) && existsSync(stamp) && readFileSync(stamp, "utf8") === key;
}

function remember(out, key) {
  writeFileSync(`${out}.key`, key);
}

async function fonts() {
  const text = pageCharacters();
  for (const face of FACES) {
    const srcPath = join(web, "node_modules", face.pkg, "files", face.file);
    const version = JSON.parse(readFileSync(join(web, "node_modules", face.pkg, "package.json"), "utf8")).version;
    const out = join(fontsDir, face.out);
    const key = digest(face.file, version, text);
    if (fresh(out, key)) continue;
    const subset = await subsetFont(readFileSync(srcPath), text, {
      targetFormat: "woff2",
      // keep the copyright, names and licence records inside the font
      preserveNameIds: [0, 1, 2, 3, 4, 5, 6, 13, 14],
    });
    writeFileSync(out, subset);
    remember(out, key);
    console.log(`font ${face.out}: ${[...text].length} characters, ${subset.length} bytes`);
  }
}

async function pictures() {
  for (const pic of PICTURES) {
    const svg = readFileSync(join(picturesDir, pic.src));
    const out = join(picturesDir, pic.out);
    const key = digest(svg.toString("utf8"), JSON.stringify(pic), sharp.versions.sharp);
    if (fresh(out, key)) continue;
    let img = sharp(svg, { density: 144 }).resize(pic.width, pic.height, { fit: "fill" }).ensureAlpha();
    img = pic.format === "png" ? img.png({ compressionLevel: 9, palette: false }) : img.webp({ quality: 82, alphaQuality: 90, effort: 6 });
    await img.toFile(out);
    remember(out, key);
    console.log(`picture ${pic.out}: ${pic.width}×${pic.height}`);
  }
}

await fonts();
await pictures();
