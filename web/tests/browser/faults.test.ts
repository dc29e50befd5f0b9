// A render fault never leaves the frameless window without its title bar.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { calls, panel, selectedTab, setAuto, useBrowser } from "./harness";
import { sampleScan } from "../fixtures/scan";
import { desktop2014 } from "../fixtures/desktop2014";
import type { ScanResult } from "../../src/types";

const withPage = useBrowser({ beforeAll, afterAll });

// A report whose first sub-score label is an object: the dashboard cannot draw it.
const faulty = (): ScanResult => {
  const scan = sampleScan();
  (scan.score.parts[0] as unknown as { label: unknown }).label = { broken: true };
  return scan;
};

const card = (page: Page) => page.locator(".error-card");

// A render fault says so in Chinese; the engine's own text follows as the detail.
const RENDER_LEAD = "显示这部分结果时页面出了错。";
const faultTexts = (page: Page) => card(page).locator(".error-card__title, .error-card__message, .error-card__detail").allInnerTexts();

async function expectTitleBar(page: Page) {
  await expect(page.locator(".titlebar .titlebar__title").innerText()).resolves.toBe("Velmar · 环境检测");
  await page.getByRole("button", { name: "关闭窗口" }).click();
  await expect.poll(async () => (await calls(page, "plugin:window|close")).length).toBe(1);
}

describe("render faults", () => {
  it("a fault in a tab keeps the title bar, tabs and toolbar and shows the error card; another tab and 重试 draw again", async () => {
    await withPage({ auto: { scan_all: { value: faulty() } }, reducedMotion: true }, async ({ page }) => {
      await card(page).waitFor();
      await expect(card(page).getAttribute("role")).resolves.toBe("alert");
      await expect(faultTexts(page)).resolves.toEqual(["页面显示出错", RENDER_LEAD, expect.stringMatching(/object/i)]);
      await expect(card(page).getByRole("button", { name: "重试" }).isVisible()).resolves.toBe(true);
      await expect(page.getByRole("tab").count()).resolves.toBe(4);
      await expect(page.getByRole("button", { name: "HTML" }).isEnabled()).resolves.toBe(true);

      // The other tabs do not use the broken value.
      await page.getByRole("tab", { name: "兼容" }).click();
      await page.locator("#panel-compat").waitFor();
      await expect(card(page).count()).resolves.toBe(0);

      await page.getByRole("tab", { name: "体检" }).click();
      await card(page).waitFor();
      await setAuto(page, "scan_all", { value: sampleScan() });
      await card(page).getByRole("button", { name: "重试" }).click();
      await page.locator("#panel-dashboard").waitFor();
      await expect(card(page).count()).resolves.toBe(0);
      expect(await calls(page, "scan_all")).toHaveLength(2);
      await expectTitleBar(page);
    });
  });

  it("a fault in the frame itself still leaves a title bar that closes the window, and the card", async () => {
    // The frame reads the motion setting as it renders; make that throw.
    const initScript = `window.matchMedia = () => { throw new Error("媒体查询不可用"); };`;
    await withPage({ auto: { scan_all: { value: sampleScan() } }, initScript }, async ({ page }) => {
      await card(page).waitFor();
      await expect(faultTexts(page)).resolves.toEqual(["页面显示出错", RENDER_LEAD, "媒体查询不可用"]);
      await expect(panel(page).count()).resolves.toBe(0);
      await card(page).getByRole("button", { name: "重试" }).click();
      await card(page).waitFor();
      await expectTitleBar(page);
    });
  });
});

describe("tab changes", () => {
  it("a newly chosen tab starts at its top", async () => {
    // Its compatibility tab is taller than the window, so a kept scroll position would show it.
    await withPage({ auto: { scan_all: { value: desktop2014() } }, reducedMotion: true }, async ({ page }) => {
      await panel(page).waitFor();
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      await expect(page.evaluate(() => window.scrollY)).resolves.toBeGreaterThan(300);
      await page.getByRole("tab", { name: "兼容" }).click();
      await page.locator("#panel-compat").waitFor();
      await expect(selectedTab(page)).resolves.toBe("tab-compat");
      await expect.poll(() => page.evaluate(() => window.scrollY)).toBe(0);
      const banner = await page.locator("#panel-compat .verdict").boundingBox();
      expect(banner!.y).toBeGreaterThan(0);
      expect(banner!.y).toBeLessThan(800);
    });
  });
});
