import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { answer, calls, panel, settle, started, useBrowser } from "./harness";
import { everyText, sampleScan } from "../fixtures/scan";
import { renderHtmlReport } from "../../src/export/renderHtml";
import type { AppInfo, ScanResult } from "../../src/types";

const withPage = useBrowser({ beforeAll, afterAll });

/** Waits for the toast with `text` and answers its classes. */
const toastText = async (page: Page, text: string) => {
  const toast = page.locator(".toast", { hasText: text });
  await toast.waitFor();
  return toast.getAttribute("class");
};

// The reply as the native writer sends it: integral numbers with ".0".
const rawReply = JSON.stringify(sampleScan()).replace(/"physicalCores":8/, '"physicalCores":8.0').replace(/"scanMs":3120/, '"scanMs":3120.0');

describe("export from the toolbar", () => {
  it("asks the save dialog with the name and filter, writes the text at the chosen path and names it", async () => {
    await withPage({ auto: { scan_all: { raw: rawReply } } }, async ({ page, served }) => {
      await panel(page).waitFor();

      await page.getByRole("button", { name: "JSON" }).click();
      await answer(page, "plugin:dialog|save", { value: "/home/demo/报告.json" });
      await answer(page, "write_text_file", { value: null });
      await expect(toastText(page, "报告已导出：/home/demo/报告.json")).resolves.not.toContain("toast--err");
      const [dialog] = await calls(page, "plugin:dialog|save");
      expect(dialog.args).toEqual({ defaultPath: expect.stringMatching(/^Velmar环境检测报告-\d{8}-\d{4}\.json$/), filters: [{ name: "JSON 数据", extensions: ["json"] }] });
      const [write] = await calls(page, "write_text_file");
      const { path, content } = write.args as { path: string; content: string };
      expect(path).toBe("/home/demo/报告.json");
      expect(content).toBe(JSON.stringify(JSON.parse(rawReply), null, 2));
      expect(content).toContain('\n    "physicalCores": 8,\n');
      expect(content).toContain('\n    "scanMs": 3120,\n');
      expect(content.endsWith("}")).toBe(true);

      // Cancelled: nothing is written.
      await page.getByRole("button", { name: "HTML" }).click();
      await answer(page, "plugin:dialog|save", { value: null });
      await toastText(page, "已取消导出");
      const html = (await calls(page, "plugin:dialog|save"))[1].args as { defaultPath: string; filters: unknown };
      expect(html.defaultPath).toMatch(/^Velmar环境检测报告-\d{8}-\d{4}\.html$/);
      expect(html.filters).toEqual([{ name: "HTML 报告", extensions: ["html"] }]);
      await settle(page);
      expect(await calls(page, "write_text_file")).toHaveLength(1);

      // A refused write: the command's message in an error toast.
      await page.keyboard.press("Control+e");
      await answer(page, "plugin:dialog|save", { value: "/root/r.html" });
      await answer(page, "write_text_file", { error: "写入文件失败：Permission denied (os error 13)（路径：/root/r.html）" });
      await expect(toastText(page, "导出失败：写入文件失败：Permission denied (os error 13)（路径：/root/r.html）")).resolves.toContain("toast--err");
      expect(((await calls(page, "write_text_file"))[1].args as { content: string }).content).toMatch(/^<!doctype html>/);

      // Inside the shell the demo data is never loaded.
      expect(served.filter((f) => f.includes("/sample-"))).toEqual([]);
      expect(served.some((f) => f.includes("/dialog-"))).toBe(true);
    });
  });

  it("Ctrl+E before the first report says there is nothing to export", async () => {
    await withPage({}, async ({ page }) => {
      await page.locator(".skel-shell").waitFor();
      await started(page);
      await page.keyboard.press("Control+e");
      await expect(toastText(page, "还没有可导出的扫描结果")).resolves.toContain("toast--err");
      await settle(page);
      expect(await calls(page, "plugin:dialog|save")).toEqual([]);
    });
  });
});

// Every element with its attributes, in document order.
const structure = (page: Page) =>
  page.evaluate(() =>
    [...document.querySelectorAll("*")].map((el) => [el.tagName, ...[...el.attributes].map((a) => `${a.name}=${a.value}`)].join(" ")),
  );

// How often `text` stands in the document's text (the title included), across the elements
// that keep its pieces whole.
const occurrences = (page: Page, text: string) => page.evaluate((t) => document.documentElement.textContent.split(t).length - 1, text);

describe("the exported HTML", () => {
  it("shows every report and about text literally and adds no element or attribute", async () => {
    const EVIL = `<img src=x onerror=alert(1)>&"'`;
    // The hostile text's shape, its spaces in place, so that both take the same line-breaking markup.
    const MARK = EVIL.replace(/\S/g, "M");
    const info = (t: string): AppInfo => ({ name: t, version: t, author: t, homepage: t, buildDate: t });
    const hostile = renderHtmlReport(everyText(sampleScan(), EVIL), info(EVIL));
    const benign = renderHtmlReport(everyText(sampleScan(), MARK), info(MARK));
    await withPage({}, async ({ page }) => {
      const dialogs: string[] = [];
      page.on("dialog", (d) => {
        dialogs.push(d.message());
        void d.dismiss();
      });
      // Away from the app first: its idle fetch of the deferred file would add preload links.
      await page.goto("about:blank");
      await page.setContent(benign);
      const expected = await structure(page);
      const count = await occurrences(page, MARK);
      await page.setContent(hostile);
      await expect(structure(page)).resolves.toEqual(expected);
      await expect(occurrences(page, EVIL)).resolves.toBe(count);
      expect(count).toBeGreaterThan(60);
      await expect(page.title()).resolves.toBe(`${EVIL} · 检测报告`);
      expect(dialogs).toEqual([]);
    });
  });

  it("wraps long words (paths, serials, product names) inside their cells, on screen and in print", async () => {
    // Every report text one long word without a break opportunity; the row keys of the score
    // table are the collector's own short labels and never wrap.
    const scan = everyText(sampleScan(), `C:${"ProgramFilesVendorProductBuild".repeat(6)}.exe`);
    scan.score.parts = sampleScan().score.parts;
    const html = renderHtmlReport(scan, null);
    await withPage({}, async ({ page }) => {
      for (const [media, width] of [["screen", 1100], ["print", 720]] as const) {
        await page.setViewportSize({ width, height: 800 });
        await page.emulateMedia({ media });
        await page.setContent(html);
        const seen = await page.evaluate(() => ({
          page: document.documentElement.scrollWidth - document.documentElement.clientWidth,
          tables: [...document.querySelectorAll("table")].filter((t) => t.getBoundingClientRect().width > t.parentElement!.clientWidth).length,
          tallest: Math.max(...[...document.querySelectorAll("td")].map((td) => td.getBoundingClientRect().height)),
        }));
        expect({ media, page: seen.page, tables: seen.tables }).toEqual({ media, page: 0, tables: 0 });
        // The word did wrap rather than being cut off.
        expect(seen.tallest).toBeGreaterThan(60);
      }
    });
  });

  it("is self-contained: no request, no outside reference; it prints and opens the same from a file", async () => {
    await withPage({ auto: { scan_all: { value: sampleScan() }, "plugin:dialog|save": { value: "/tmp/r.html" }, write_text_file: { value: null } } }, async ({ page, context }) => {
      await panel(page).waitFor();
      await page.getByRole("button", { name: "HTML" }).click();
      await toastText(page, "报告已导出：/tmp/r.html");
      const html = ((await calls(page, "write_text_file"))[0].args as { content: string }).content;
      for (const bad of ["<script", "<link", "<img", "<iframe", "@font-face", "@import", "url("]) expect(html.toLowerCase()).not.toContain(bad);

      const report = await context.newPage();
      const requests: string[] = [];
      report.on("request", (r) => requests.push(r.url()));
      await report.setContent(html);
      const shown = await report.locator("body").innerText();
      expect(requests).toEqual([]);
      expect(shown).toContain("AMD Ryzen 7 7700X 8-Core Processor");
      await expect(report.locator("section.card h2").count()).resolves.toBe(12);

      await report.emulateMedia({ media: "print" });
      const printed = await report.evaluate(() => {
        const body = getComputedStyle(document.body);
        const card = getComputedStyle(document.querySelector(".card")!);
        return [body.paddingTop, body.backgroundColor, card.boxShadow, card.borderTopWidth, card.borderTopColor, card.breakInside];
      });
      expect(printed).toEqual(["0px", "rgb(255, 255, 255)", "none", "1px", "rgb(238, 238, 238)", "avoid"]);
      const pdf = await report.pdf();
      expect(pdf.subarray(0, 5).toString()).toBe("%PDF-");

      const dir = mkdtempSync(join(tmpdir(), "velmar-export-"));
      try {
        const file = join(dir, "报告.html");
        writeFileSync(file, html);
        // A context of its own: the harness's context refuses everything but the page's files.
        const plain = await context.browser()!.newContext();
        const local = await plain.newPage();
        const fileRequests: string[] = [];
        local.on("request", (r) => fileRequests.push(r.url()));
        await local.goto(pathToFileURL(file).href);
        await expect(local.locator("body").innerText()).resolves.toBe(shown);
        expect(fileRequests).toEqual([pathToFileURL(file).href]);
        await plain.close();
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });
  });
});

// Reports the collector gave for machine files (tests/fixtures/reports/refresh.mjs writes them).
const REPORTS = fileURLToPath(new URL("../fixtures/reports/", import.meta.url));
const machineReports = readdirSync(REPORTS)
  .filter((f) => f.endsWith(".json"))
  .map((f) => [f.replace(/\.json$/, ""), JSON.parse(readFileSync(join(REPORTS, f), "utf8")) as ScanResult] as const);

/**
 * What the report shows broken or spilling at the current width: short values (addresses,
 * numbers with their units, dates, tokens of up to sixteen characters without spaces, and any
 * cell of at most twelve characters: "WLAN", status words) split over two lines, and tables, cells or the page wider than their room.
 */
const layoutFaults = (page: Page) =>
  page.evaluate(() => {
    const SHORT = [
      /\b\d{1,3}(?:\.\d{1,3}){3}\b/g,
      /\d[\d.,]*\s?(?:[KMGTP]i?B|B|Mbps|Gbps|kbps|GHz|MHz|Hz|ms|英寸|%|秒|分钟|小时|天)/g,
      /\d{4}-\d{2}-\d{2}(?:\s\d{2}:\d{2}(?::\d{2})?)?/g,
      // a token of up to sixteen characters without spaces: "TP-LINK_5G_8E22", a model code
      /(?<![^\s\u2e80-\u9fff\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef])[^\s\u2e80-\u9fff\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef]{2,16}(?![^\s\u2e80-\u9fff\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef])/g,
    ];
    const oneLine = (rects: DOMRectList | DOMRect[]) => {
      const list = [...rects].filter((r) => r.width > 0);
      return list.every((r) => r.top < list[0].bottom - 1 && r.bottom > list[0].top + 1);
    };
    const faults: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.nodeValue ?? "";
      for (const pattern of SHORT) {
        for (const m of text.matchAll(pattern)) {
          const range = document.createRange();
          range.setStart(node, m.index);
          range.setEnd(node, m.index + m[0].length);
          if (!oneLine(range.getClientRects())) faults.push(`broken: ${m[0]} in ${node.parentElement!.closest("td, th, div, p, span")!.textContent}`);
        }
      }
    }
    for (const cell of document.querySelectorAll<HTMLElement>("td, th")) {
      const text = cell.textContent!.trim();
      const range = document.createRange();
      range.selectNodeContents(cell);
      if ([...text].length <= 12 && !oneLine(range.getClientRects())) faults.push(`broken: ${text}`);
      if (cell.scrollWidth > cell.clientWidth + 1) faults.push(`spills from its cell: ${text}`);
    }
    for (const table of document.querySelectorAll("table")) {
      const card = table.closest(".card")!;
      const room = card.getBoundingClientRect().right - parseFloat(getComputedStyle(card).paddingRight);
      if (table.getBoundingClientRect().right > room + 0.5) faults.push(`table wider than its card: ${card.querySelector("h2")!.textContent}`);
    }
    const root = document.documentElement;
    if (root.scrollWidth > root.clientWidth) faults.push(`page ${root.scrollWidth - root.clientWidth}px too wide`);
    return faults;
  });

// The window at its narrowest and a common width, and A4 in print: 210 mm at 96 dpi less the
// print dialog's default margins of about 1 cm each side.
const LAYOUTS = [
  ["screen", 800],
  ["screen", 1100],
  ["print", 718],
] as const;

describe("the exported HTML of the machines' reports", () => {
  it("keeps short values whole, wraps long text in its cell and fits the page on screen and in print", async () => {
    expect(machineReports.length).toBeGreaterThan(3);
    await withPage({}, async ({ page }) => {
      const seen: Record<string, string[]> = {};
      for (const [machine, scan] of [...machineReports, ["sample", sampleScan()] as const]) {
        await page.setContent(renderHtmlReport(scan, null));
        for (const [media, width] of LAYOUTS) {
          await page.emulateMedia({ media });
          await page.setViewportSize({ width, height: 800 });
          const faults = await layoutFaults(page);
          if (faults.length) seen[`${machine} ${media} ${width}`] = faults;
        }
      }
      expect(seen).toEqual({});
    });
  });
});
