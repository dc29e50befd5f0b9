// The built page in plain Chromium, served over http from loopback with no
// shell and no bridge: every native action takes its preview form.
import { readFileSync } from "node:fs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Browser, BrowserContext, Download, Page } from "playwright-core";
import { launch, panel } from "./harness";
import { serveDist, type StaticServer } from "./static-server";

let browser: Browser;
let server: StaticServer;

beforeAll(async () => {
  [browser, server] = await Promise.all([launch(), serveDist()]);
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

interface Preview {
  page: Page;
  context: BrowserContext;
  outside: string[];
  dialogs: string[];
  pageErrors: string[];
}

async function openPreview(): Promise<Preview> {
  const context = await browser.newContext({ viewport: { width: 1180, height: 800 }, locale: "zh-CN", timezoneId: "Asia/Shanghai", acceptDownloads: true });
  const outside: string[] = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith(server.origin) || url.startsWith("blob:") || url.startsWith("data:")) return route.continue();
    outside.push(url);
    return route.abort("blockedbyclient");
  });
  await context.addInitScript(() => {
    const w = window as unknown as { __revoked: string[] };
    w.__revoked = [];
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.revokeObjectURL = (url: string) => {
      w.__revoked.push(url);
      revoke(url);
    };
  });
  const page = await context.newPage();
  const dialogs: string[] = [];
  const pageErrors: string[] = [];
  page.on("pageerror", (e) => pageErrors.push(String(e)));
  page.on("dialog", (d) => {
    dialogs.push(`${d.type()}: ${d.message()}`);
    void d.accept();
  });
  await page.clock.install();
  await page.goto(`${server.origin}/index.html`);
  return { page, context, outside, dialogs, pageErrors };
}

const loaded = () => [...server.requested];
const toast = (page: Page) => page.locator(".toast");

async function exportJson(page: Page): Promise<{ download: Download; json: { meta: { generatedAt: string } } }> {
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "JSON" }).click()]);
  const path = await download.path();
  return { download, json: JSON.parse(readFileSync(path, "utf8")) };
}

describe("browser preview", () => {
  it("shows the demo report; rescan, export, restart, window buttons and links take their preview form", async () => {
    const { page, context, outside, dialogs, pageErrors } = await openPreview();
    try {
      await panel(page).waitFor();
      await expect(page.locator(".notice__chip").allInnerTexts()).resolves.toEqual(["温度", "SMART", "TPM"]);
      await expect(page.locator(".app-footer").innerText()).resolves.toContain("v1.2.0");
      const files = loaded();
      expect(files.some((f) => /^\/assets\/sample-[\w-]{8}\.js$/.test(f))).toBe(true);
      // No shell interface is ever loaded outside the shell.
      expect(files.filter((f) => /\/assets\/(core|window|dialog|opener|clipboard)-/.test(f))).toEqual([]);

      // Export downloads the file under its offered name; the toast names it.
      const first = await exportJson(page);
      const name = first.download.suggestedFilename();
      expect(name).toMatch(/^Velmar环境检测报告-\d{8}-\d{4}\.json$/);
      await expect(toast(page).innerText()).resolves.toBe(`报告已导出：${name}`);
      expect(first.json.meta).toMatchObject({ scanMs: 3120, isAdmin: false, collectorVersion: "1.1.0" });
      // The object URL outlives the click and is let go a little later.
      await expect(page.evaluate(() => (window as unknown as { __revoked: string[] }).__revoked.length)).resolves.toBe(0);
      await page.clock.fastForward(10_000);
      await expect(page.evaluate(() => (window as unknown as { __revoked: string[] }).__revoked.length)).resolves.toBe(1);

      const [html] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "HTML" }).click()]);
      expect(html.suggestedFilename()).toMatch(/^Velmar环境检测报告-\d{8}-\d{4}\.html$/);
      expect(readFileSync(await html.path(), "utf8")).toContain("<title>Velmar · 环境检测 · 检测报告</title>");

      // Ctrl+R rescans from the demo data at once, with a new generation time.
      await page.clock.fastForward(61_000);
      await page.keyboard.press("Control+r");
      await expect.poll(async () => (await exportJson(page)).json.meta.generatedAt).not.toBe(first.json.meta.generatedAt);

      // The restart shows the browser's alert, then the success toast.
      await page.getByRole("button", { name: "以管理员重启" }).click();
      await page.getByText("正在申请管理员权限，程序会重新启动").waitFor();
      expect(dialogs).toEqual(["alert: 浏览器预览模式：这里会以管理员身份重启桌面程序。"]);

      // Window buttons and the drag strip do nothing.
      for (const label of ["最小化", "最大化或还原窗口", "关闭窗口"]) await page.getByRole("button", { name: label }).click();
      await page.locator(".titlebar__drag").dblclick();
      await expect(panel(page).count()).resolves.toBe(1);
      expect(loaded().filter((f) => /\/assets\/(core|window)-/.test(f))).toEqual([]);

      // Links open a new browsing context without an opener.
      const [popup] = await Promise.all([context.waitForEvent("page"), page.locator(".app-footer a").click()]);
      await expect(popup.evaluate(() => window.opener)).resolves.toBeNull();
      await expect.poll(() => outside).toEqual(["https://tarnwell.dev/"]);
      expect(pageErrors).toEqual([]);
    } finally {
      await context.close();
    }
  });

  it("the demo samples start at k = 1 and move from call to call", async () => {
    const { page, context } = await openPreview();
    try {
      await panel(page).waitFor();
      const sample = loaded().find((f) => /^\/assets\/sample-/.test(f));
      type Sample = { uptimeSec: number; cpuUsage: number; netRxBps: number; diskReadBps: number | null };
      const samples: Sample[] = await page.evaluate(`import(${JSON.stringify(sample)}).then((m) => [m.mockLive(), m.mockLive(), m.mockLive()])`);
      expect(samples.map((s) => s.uptimeSec)).toEqual([37483, 37484, 37485]);
      expect(new Set(samples.map((s) => s.cpuUsage)).size).toBe(3);
      expect(new Set(samples.map((s) => s.netRxBps)).size).toBe(3);
      expect(samples.every((s) => typeof s.diskReadBps === "number")).toBe(true);
    } finally {
      await context.close();
    }
  });
});
