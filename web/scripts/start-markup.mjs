// Writes the first frame into the built start page: the page's own tree (src/startPage.tsx) as
// it renders before any script has run, at an address without a tab (the title bar, the tab
// strip, the toolbar, the loading skeleton and the footer). The window then shows the frame and
// the skeleton as soon as it has read the page and its style sheet, and the page script takes
// this markup over (src/main.tsx, fetched after that frame by src/boot.ts) instead of building it
// first.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { build } from "vite";

const web = fileURLToPath(new URL("..", import.meta.url));
const dist = join(web, "dist");
const out = join(web, "node_modules/.velmar-start");
const EMPTY_ROOT = '<div id="root"></div>';

// The same configuration as the page, so that every picture keeps the name the page build gave
// it; the names are written relative to the start page, as the page build writes its own.
await build({
  configFile: join(web, "vite.config.ts"),
  logLevel: "warn",
  build: {
    ssr: "src/startMarkup.tsx",
    outDir: out,
    emptyOutDir: true,
    rolldownOptions: { output: { entryFileNames: "[name].mjs" } },
  },
  experimental: { renderBuiltUrl: (file) => `./${file}` },
});

const { startMarkup } = await import(pathToFileURL(join(out, "startMarkup.mjs")).href);
// The page reads its first tab from the address when it renders; the start page has none.
globalThis.window = { location: { hash: "" } };
let markup;
try {
  markup = startMarkup();
} finally {
  delete globalThis.window;
}
// The renderer's hints to preload the pictures: the start page names them itself.
markup = markup.replace(/^(?:<link rel="preload"[^>]*\/>)+/, "");

for (const [, file] of markup.matchAll(/(?:src|href)="\.\/([^"]+)"/g)) {
  if (!existsSync(join(dist, file))) throw new Error(`start markup: ${file} is not among the built files`);
}
const page = readFileSync(join(dist, "index.html"), "utf8");
if (page.split(EMPTY_ROOT).length !== 2) throw new Error(`start markup: index.html has no single ${EMPTY_ROOT}`);
writeFileSync(join(dist, "index.html"), page.replace(EMPTY_ROOT, () => `<div id="root">${markup}</div>`));
console.log(`start markup: ${markup.length} characters`);
