import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { answer, calls, panel, settle, useBrowser } from "./harness";
import { COLLECTOR_GAINS, sampleScan } from "../fixtures/scan";

const withPage = useBrowser({ beforeAll, afterAll });

describe("elevation notice", () => {
  it("shows the gain chips and the tooltip; a refused restart gives an error toast", async () => {
    await withPage({ auto: { scan_all: { value: sampleScan() } } }, async ({ page }) => {
      const notice = page.locator(".notice");
      await notice.waitFor();
      await expect(notice.locator(".notice__chip").allInnerTexts()).resolves.toEqual(["温度", "SMART", "TPM", "BitLocker", "+1"]);
      const tooltip = COLLECTOR_GAINS.map((g) => `· ${g}`).join("\n");
      await expect(notice.locator(".notice__gains").getAttribute("title")).resolves.toBe(tooltip);
      await expect(notice.locator(".notice__chip--more").getAttribute("title")).resolves.toBe(tooltip);

      const restart = notice.getByRole("button");
      await restart.click();
      await expect(restart.innerText()).resolves.toBe("重启中…");
      await expect(restart.isDisabled()).resolves.toBe(true);
      await answer(page, "relaunch_elevated", { error: "以管理员身份重启失败（ShellExecuteW 返回 5，UAC 被取消或权限不足）" });
      const toast = page.locator(".toast");
      await toast.waitFor();
      await expect(toast.innerText()).resolves.toBe("提权失败：以管理员身份重启失败（ShellExecuteW 返回 5，UAC 被取消或权限不足）");
      await expect(toast.getAttribute("class")).resolves.toContain("toast--err");
      await expect(restart.innerText()).resolves.toBe("以管理员重启");
      await expect(restart.isEnabled()).resolves.toBe(true);

      await restart.click();
      await answer(page, "relaunch_elevated", { value: null });
      await page.getByText("正在申请管理员权限，程序会重新启动").waitFor();
    });
  });

  it.each([
    [true, false],
    [null, false],
    [false, true],
  ])("isAdmin %s shows the notice: %s", async (isAdmin, shown) => {
    const scan = sampleScan() as unknown as { meta: Record<string, unknown> };
    scan.meta.isAdmin = isAdmin;
    await withPage({ auto: { scan_all: { value: scan } } }, async ({ page }) => {
      await panel(page).waitFor();
      await expect(page.locator(".notice").count()).resolves.toBe(shown ? 1 : 0);
    });
  });

  it("an empty gain list shows the notice without chips; repeated words give one chip", async () => {
    for (const [gains, chips] of [
      [[], []],
      [["CPU 温度", "硬盘温度", "显卡驱动详情（需要管理员）"], ["温度", "显卡驱动详情"]],
    ] as const) {
      const scan = sampleScan();
      scan.meta.elevationGains = [...gains];
      await withPage({ auto: { scan_all: { value: scan } } }, async ({ page }) => {
        await page.locator(".notice").waitFor();
        await expect(page.locator(".notice__chip").allInnerTexts()).resolves.toEqual(chips);
        await expect(page.locator(".notice__gains").count()).resolves.toBe(chips.length ? 1 : 0);
      });
    }
  });
});

describe("about panel", () => {
  it("traps the focus, closes on Escape, its buttons and the backdrop, and stops the page scrolling", async () => {
    await withPage({ auto: { scan_all: { value: sampleScan() } } }, async ({ page }) => {
      await panel(page).waitFor();
      const dialog = page.getByRole("dialog");
      const open = async () => {
        await page.locator(".app-footer__about").click();
        await dialog.waitFor();
        await page.waitForFunction(() => document.activeElement?.getAttribute("aria-label") === "关闭关于面板");
      };
      const where = () =>
        page.evaluate(() => ({ y: window.scrollY, width: document.documentElement.clientWidth, bar: document.querySelector(".titlebar")!.getBoundingClientRect().top }));
      const width = await where();
      await open();
      await expect(dialog.getAttribute("aria-labelledby")).resolves.toBe("about-title");
      // The page behind (scrolled down to the footer) neither scrolls nor changes its width;
      // the title bar stays on top.
      const before = await where();
      expect(before).toEqual({ ...width, y: before.y });
      expect(before.y).toBeGreaterThan(300);
      await page.mouse.move(600, 400);
      await page.mouse.wheel(0, -300);
      await page.keyboard.press("ArrowUp");
      await page.evaluate(() => window.scrollBy(0, -300));
      // Scroll events come with the next frames: the page is back where it was.
      await page.waitForTimeout(200);
      await expect.poll(where, { timeout: 5_000 }).toEqual(before);
      const focused = () => page.evaluate(() => document.activeElement?.textContent?.trim() || document.activeElement?.getAttribute("aria-label"));

      await page.keyboard.press("Shift+Tab");
      await expect(focused()).resolves.toBe("关闭");
      await page.keyboard.press("Tab");
      await expect(focused()).resolves.toBe("关闭关于面板");
      // Shift+Tab as WebKitGTK reports it.
      const prevented = await page.evaluate(() => {
        const e = new KeyboardEvent("keydown", { key: "Unidentified", code: "Tab", shiftKey: true, bubbles: true, cancelable: true });
        document.activeElement?.dispatchEvent(e);
        return e.defaultPrevented;
      });
      expect(prevented).toBe(true);
      await expect(focused()).resolves.toBe("关闭");

      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      await expect(focused()).resolves.toBe("关于");
      await page.mouse.wheel(0, -300);
      await expect.poll(() => page.evaluate(() => window.scrollY)).toBeLessThan(before.y);

      await open();
      await dialog.click({ position: { x: 200, y: 120 } });
      await expect(dialog.count()).resolves.toBe(1);
      await page.mouse.click(20, 780);
      await dialog.waitFor({ state: "detached" });

      await open();
      await dialog.getByRole("button", { name: "关闭", exact: true }).click();
      await dialog.waitFor({ state: "detached" });
    });
  });
});

describe("toasts", () => {
  it("a new toast replaces the shown one and keeps its own 3200 ms", async () => {
    const auto = { scan_all: { value: sampleScan() }, "plugin:dialog|save": { value: null } };
    await withPage({ fakeClock: true, reducedMotion: true, auto }, async ({ page }) => {
      await panel(page).waitFor();
      const toast = page.locator(".toast");
      await page.keyboard.press("Control+e");
      await toast.waitFor();
      const first = await toast.innerText();
      await page.clock.runFor(2000);
      await page.getByRole("button", { name: "以管理员重启" }).click();
      await answer(page, "relaunch_elevated", { error: "拒绝" });
      await page.getByText("提权失败：拒绝").waitFor();
      await expect(toast.count()).resolves.toBe(1);
      expect(first).not.toBe("提权失败：拒绝");

      await page.clock.runFor(3000);
      await expect(toast.count()).resolves.toBe(1);
      await page.clock.runFor(300);
      await toast.waitFor({ state: "detached" });
    });
  });
});

describe("title bar", () => {
  it("window buttons run their window action; the drag strip is left to the shell", async () => {
    await withPage({ auto: { scan_all: { value: sampleScan() } } }, async ({ page }) => {
      await panel(page).waitFor();
      const windowCalls = async () => (await calls(page)).map((c) => c.cmd).filter((c) => c.startsWith("plugin:window|"));
      const drag = page.locator(".titlebar__drag");
      await expect(drag.getAttribute("data-drag-region")).resolves.toBe("");
      await drag.dblclick();
      await page.locator(".titlebar__title").dblclick();
      await settle(page);
      expect(await windowCalls()).toEqual([]);

      await page.getByRole("button", { name: "最小化" }).click();
      await page.getByRole("button", { name: "最大化或还原窗口" }).click();
      await page.getByRole("button", { name: "关闭窗口" }).click();
      await settle(page);
      expect(await windowCalls()).toEqual(["plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|close"]);
      await expect(page.getByRole("button", { name: "最大化或还原窗口" }).getAttribute("title")).resolves.toBe("最大化 / 还原");
    });
  });

  it("a failing window action changes nothing on the page", async () => {
    await withPage({ auto: { scan_all: { value: sampleScan() }, "plugin:window|close": { error: "not granted" } } }, async ({ page }) => {
      await panel(page).waitFor();
      await page.getByRole("button", { name: "关闭窗口" }).click();
      await settle(page);
      await expect(page.locator(".toast").count()).resolves.toBe(0);
      await expect(panel(page).count()).resolves.toBe(1);
    });
  });
});

describe("links", () => {
  it("the footer link and the about panel's links open through the shell's opener; failures are ignored", async () => {
    await withPage({ auto: { scan_all: { value: sampleScan() }, "plugin:opener|open_url": { error: "denied" } } }, async ({ page }) => {
      await panel(page).waitFor();
      const opened = async () => (await calls(page, "plugin:opener|open_url")).map((c) => (c.args as { url: string }).url);
      const before = page.url();
      await page.locator(".app-footer__link").click();
      await expect(page.locator(".app-footer__link").innerText()).resolves.toBe("tarnwell.dev");
      await page.locator(".app-footer__about").click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("button", { name: /Tarnwell · tarnwell\.dev/ }).click();
      await dialog.getByRole("button", { name: "github.com/tarnwell/velmar" }).click();
      await settle(page);
      expect(await opened()).toEqual(["https://tarnwell.dev/", "https://tarnwell.dev/", "https://github.com/tarnwell/velmar"]);
      expect(page.url()).toBe(before);
      await expect(page.locator(".toast").count()).resolves.toBe(0);
    });
  });
});
