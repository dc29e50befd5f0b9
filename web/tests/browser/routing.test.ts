import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { answer, panel, selectedTab, started, useBrowser } from "./harness";
import { sampleScan } from "../fixtures/scan";

const withPage = useBrowser({ beforeAll, afterAll });

describe("routing and keys", () => {
  it.each([
    ["#/runtime", "tab-runtime"],
    ["#runtime", "tab-runtime"],
    ["#compat", "tab-compat"],
    ["#foo", "tab-dashboard"],
    ["", "tab-dashboard"],
  ])("a start at %j opens %s", async (hash, tab) => {
    await withPage({ hash, auto: { scan_all: { value: sampleScan() } } }, async ({ page }) => {
      await panel(page).waitFor();
      await expect(selectedTab(page)).resolves.toBe(tab);
      await expect(panel(page).getAttribute("id")).resolves.toBe(tab.replace("tab-", "panel-"));
      await expect(panel(page).getAttribute("aria-labelledby")).resolves.toBe(tab);
    });
  });

  it("tab choices replace the hash without new history entries; hash changes switch tabs", async () => {
    await withPage({ auto: { scan_all: { value: sampleScan() } } }, async ({ page }) => {
      await panel(page).waitFor();
      const before = await page.evaluate(() => history.length);
      await page.getByRole("tab", { name: "监控" }).click();
      await expect(page.evaluate(() => location.hash)).resolves.toBe("#monitor");
      await page.keyboard.press("Control+2");
      await expect(page.evaluate(() => location.hash)).resolves.toBe("#runtime");
      await expect(selectedTab(page)).resolves.toBe("tab-runtime");
      await expect(page.evaluate(() => history.length)).resolves.toBe(before);

      await page.evaluate(() => {
        location.hash = "#compat";
      });
      await page.locator("#panel-compat").waitFor();
      await expect(selectedTab(page)).resolves.toBe("tab-compat");
    });
  });

  it("arrow keys, Home and End move between tabs, wrapping, and carry the focus", async () => {
    await withPage({ auto: { scan_all: { value: sampleScan() } } }, async ({ page }) => {
      await panel(page).waitFor();
      await page.getByRole("tab", { name: "体检" }).focus();
      const steps: [string, string][] = [
        ["ArrowLeft", "tab-monitor"],
        ["ArrowRight", "tab-dashboard"],
        ["ArrowDown", "tab-runtime"],
        ["ArrowUp", "tab-dashboard"],
        ["End", "tab-monitor"],
        ["ArrowRight", "tab-dashboard"],
        ["Home", "tab-dashboard"],
      ];
      for (const [key, tab] of steps) {
        await page.keyboard.press(key);
        await expect(selectedTab(page)).resolves.toBe(tab);
        await expect(page.evaluate(() => document.activeElement?.id)).resolves.toBe(tab);
      }
      const tabIndexes = await page.locator('[role="tab"]').evaluateAll((els) => els.map((e) => e.getAttribute("tabindex")));
      expect(tabIndexes).toEqual(["0", "-1", "-1", "-1"]);
    });
  });

  it("Ctrl+3 during the first scan picks the tab the report then opens on", async () => {
    await withPage({}, async ({ page }) => {
      await page.locator(".skel-shell").waitFor();
      await started(page);
      await page.keyboard.press("Control+3");
      await expect(selectedTab(page)).resolves.toBe("tab-compat");
      await expect(page.locator(".skel-shell").count()).resolves.toBe(1);
      await answer(page, "scan_all", { value: sampleScan() });
      await page.locator("#panel-compat").waitFor();
    });
  });
});
