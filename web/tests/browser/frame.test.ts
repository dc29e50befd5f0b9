import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { answer, calls, panel, rescanButton, setAuto, settle, started, useBrowser, type Opened } from "./harness";
import { everyText, sampleScan } from "../fixtures/scan";

const withPage = useBrowser({ beforeAll, afterAll });

describe("start page", () => {
  it("shows the frame and the skeleton before any script runs, asking for nothing but its style sheet and pictures", async () => {
    await withPage({ scripts: false }, async ({ page, served }) => {
      await expect(page.locator(".titlebar__title").innerText()).resolves.toBe("Velmar · 环境检测");
      await expect(page.getByRole("tab").allInnerTexts()).resolves.toEqual(["体检", "环境", "兼容", "监控"]);
      await expect(page.locator('[role="tab"][aria-selected="true"]').getAttribute("id")).resolves.toBe("tab-dashboard");
      await expect(page.getByRole("button", { name: "HTML" }).isDisabled()).resolves.toBe(true);
      await expect(page.locator(".skel-shell .skel-copy").innerText()).resolves.toBe("正在读取你的电脑…");
      await expect(page.locator(".skel-shell .skel-ring").isVisible()).resolves.toBe(true);
      await expect(page.locator(".app-footer").innerText()).resolves.toContain("v1.2.0");
      await page.evaluate(() => document.fonts.ready);
      // A face asked for here would hold back the first frame until it arrived.
      expect(served.filter((f) => !/^\/assets\/[\w-]+\.(css|png|webp)$/.test(f))).toEqual(["/index.html"]);
    });
  });

  it("the script takes the start markup over: the skeleton on screen stays until the report", async () => {
    // Records every frame or skeleton element taken out of the page.
    const initScript = `
      window.__removed = [];
      new MutationObserver((records) => {
        for (const r of records)
          for (const n of r.removedNodes)
            if (n instanceof Element && n.matches(".app, .skel-shell")) window.__removed.push(n.className);
      }).observe(document, { childList: true, subtree: true });`;
    await withPage({ initScript }, async ({ page }) => {
      await started(page);
      await settle(page);
      await expect(page.locator(".skel-shell").count()).resolves.toBe(1);
      await expect(page.evaluate(() => (window as unknown as { __removed: string[] }).__removed)).resolves.toEqual([]);
      await answer(page, "scan_all", { value: sampleScan() });
      await panel(page).waitFor();
      await expect(page.evaluate(() => (window as unknown as { __removed: string[] }).__removed)).resolves.toEqual(["skel-shell"]);
    });
  });
});

describe("first scan", () => {
  it("shows the skeleton, then the frame; one scan and one about call per load; only built files are fetched, the deferred one after the first frame", async () => {
    await withPage({}, async ({ page, outside, missing, served }) => {
      await page.locator(".skel-shell").waitFor();
      await started(page);
      // The tab views, the export and the about panel are not on the start path: their file is
      // fetched after the first frame, while the scan runs.
      const fetchedAfterPaint = () =>
        page.evaluate(() => {
          const painted = performance.getEntriesByName("first-contentful-paint")[0]?.startTime;
          const fetched = performance.getEntriesByType("resource").find((e) => e.name.includes("/deferred-"))?.startTime;
          return fetched === undefined ? "not yet" : fetched > painted;
        });
      await expect.poll(fetchedAfterPaint, { timeout: 5_000 }).toBe(true);
      expect(served.filter((f) => f.includes("/deferred-"))).toHaveLength(1);
      await expect(panel(page).count()).resolves.toBe(0);
      await expect(page.getByRole("button", { name: "HTML" }).isDisabled()).resolves.toBe(true);
      await settle(page);
      expect((await calls(page)).map((c) => c.cmd).sort()).toEqual(["app_info", "scan_all"]);
      expect((await calls(page, "scan_all"))[0].args).toEqual({});

      await answer(page, "scan_all", { value: sampleScan() });
      await panel(page).waitFor();
      await expect(page.locator(".skel-shell").count()).resolves.toBe(0);
      expect(served.filter((f) => f.includes("/deferred-"))).toHaveLength(1);
      await expect(page.locator(".app-footer").innerText()).resolves.toContain("v9.8.7");
      await expect(page.getByRole("button", { name: "HTML" }).isEnabled()).resolves.toBe(true);

      const loaded = await page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family.replace(/"/g, ""));
      });
      expect(loaded).toEqual(expect.arrayContaining(["ZCOOL XiaoWei", "Ma Shan Zheng"]));

      await settle(page);
      expect(await calls(page, "scan_all")).toHaveLength(1);
      expect(await calls(page, "app_info")).toHaveLength(1);
      expect(outside).toEqual([]);
      expect(missing).toEqual([]);
    });
  });

  it.each([
    ["采集器运行超时（20 秒）", "采集器运行超时（20 秒）"],
    ["", "采集器没有返回有效数据"],
  ])("a rejected first scan (%j) shows the error card; 重试 brings the frame", async (error, text) => {
    await withPage({}, async ({ page }) => {
      await answer(page, "scan_all", { error });
      const card = page.locator(".error-card");
      await card.waitFor();
      await expect(card.getAttribute("role")).resolves.toBe("alert");
      await expect(card.locator(".error-card__message").innerText()).resolves.toBe(text);

      await card.getByRole("button", { name: "重试" }).click();
      // While the retry runs the card stays, its message cleared, the toolbar busy.
      await expect(card.locator(".error-card__message").innerText()).resolves.toBe("采集器没有返回有效数据");
      await expect(rescanButton(page).innerText()).resolves.toBe("扫描中…");
      await expect(rescanButton(page).isDisabled()).resolves.toBe(true);

      await answer(page, "scan_all", { value: sampleScan() });
      await panel(page).waitFor();
      await expect(card.count()).resolves.toBe(0);
      expect(await calls(page, "scan_all")).toHaveLength(2);
    });
  });

  it("app_info failing or empty leaves the fallback version", async () => {
    for (const auto of [{ app_info: { error: "no" } }, { app_info: { value: { name: "x", version: "", author: "", homepage: "", buildDate: "" } } }]) {
      await withPage({ auto: { ...auto, scan_all: { value: sampleScan() } } }, async ({ page }) => {
        await panel(page).waitFor();
        await expect(page.locator(".app-footer").innerText()).resolves.toContain("v1.2.0");
      });
    }
  });
});

describe("loading skeleton", () => {
  it("turns its messages every 1500 ms, wrapping, and pauses its animations while the page is hidden", async () => {
    await withPage({ fakeClock: true }, async ({ page }) => {
      const copy = page.locator(".skel-copy");
      await copy.waitFor();
      await started(page);
      const seen = [await copy.innerText()];
      for (let i = 0; i < 6; i++) {
        await page.clock.runFor(1500);
        seen.push(await copy.innerText());
      }
      expect(seen).toEqual([
        "正在读取你的电脑…",
        "正在读取主板信息…",
        "正在核对运行环境…",
        "正在读取显卡与显示器…",
        "正在检查硬盘健康度…",
        "正在比对升级兼容性…",
        "正在读取你的电脑…",
      ]);

      const hide = (hidden: boolean) =>
        page.evaluate((h) => {
          Object.defineProperty(document, "hidden", { value: h, configurable: true });
          document.dispatchEvent(new Event("visibilitychange"));
        }, hidden);
      const state = () =>
        page.evaluate(() => ({
          qhidden: document.documentElement.classList.contains("qhidden"),
          play: getComputedStyle(document.querySelector(".skel-ring")!).animationPlayState,
        }));
      await hide(true);
      await expect(state()).resolves.toEqual({ qhidden: true, play: "paused" });
      await hide(false);
      await expect(state()).resolves.toEqual({ qhidden: false, play: "running" });
    });
  });
});

describe("rescans", () => {
  it("a failed rescan keeps the report with the error line above it; the next scan clears the line", async () => {
    await withPage({}, async ({ page }) => {
      await answer(page, "scan_all", { value: sampleScan() });
      await panel(page).waitFor();

      await rescanButton(page).click();
      await expect(rescanButton(page).innerText()).resolves.toBe("扫描中…");
      await expect(panel(page).count()).resolves.toBe(1);
      await answer(page, "scan_all", { error: "扫描任务异常终止：task cancelled" });

      const line = page.locator(".error-inline");
      await line.waitFor();
      await expect(line.innerText()).resolves.toBe("重新扫描没有完成：扫描任务异常终止：task cancelled（下面仍是上一次的结果）");
      await expect(panel(page).innerText()).resolves.toContain("Windows 11 专业版");
      const [lineBox, panelBox] = [await line.boundingBox(), await panel(page).boundingBox()];
      expect(lineBox!.y).toBeLessThan(panelBox!.y);

      await page.keyboard.press("Control+r");
      await expect(line.count()).resolves.toBe(0);
      expect(await calls(page, "scan_all")).toHaveLength(3);
    });
  });

  it("Ctrl+R while a scan is pending, a held Ctrl+R, other combinations and input fields start nothing", async () => {
    await withPage({}, async ({ page }) => {
      await page.locator(".skel-shell").waitFor();
      await started(page);
      await page.keyboard.press("Control+r");
      await settle(page);
      expect(await calls(page, "scan_all")).toHaveLength(1);
      await answer(page, "scan_all", { value: sampleScan() });
      await panel(page).waitFor();
      await expect(rescanButton(page).isEnabled()).resolves.toBe(true);

      // Holding the keys: the repeats that follow the first press are dropped.
      const held = await page.evaluate(() =>
        [1, 2, 3].map(() =>
          window.dispatchEvent(new KeyboardEvent("keydown", { key: "r", ctrlKey: true, repeat: true, cancelable: true })),
        ),
      );
      expect(held).toEqual([false, false, false]);
      for (const combo of ["Control+Shift+r", "Control+Alt+r", "Alt+r", "r"]) await page.keyboard.press(combo);
      await page.evaluate(() => {
        const input = document.createElement("input");
        input.id = "probe";
        document.body.append(input);
      });
      await page.focus("#probe");
      await page.keyboard.press("Control+r");
      await settle(page);
      expect(await calls(page, "scan_all")).toHaveLength(1);

      await page.locator("#probe").evaluate((e) => (e as HTMLElement).blur());
      await page.keyboard.press("Control+r");
      await expect(rescanButton(page).innerText()).resolves.toBe("扫描中…");
      await rescanButton(page).click({ force: true });
      await settle(page);
      expect(await calls(page, "scan_all")).toHaveLength(2);
      const second = sampleScan();
      second.system.caption = "第二次的结果";
      await answer(page, "scan_all", { value: second });
      await page.locator(".info-row__v", { hasText: "第二次的结果" }).waitFor();
    });
  });
});

describe("report text", () => {
  it("every text of the report shows literally and nothing in it runs", async () => {
    const hostile = `<i x="1">&'"`;
    const scan = everyText(sampleScan(), hostile);
    scan.meta.isAdmin = false;
    await withPage({ auto: { scan_all: { value: scan } } }, async ({ page }) => {
      await panel(page).waitFor();
      await expect(page.locator("i[x]").count()).resolves.toBe(0);
      await expect(page.locator("main").innerText()).resolves.toContain(hostile);
      await expect(page.locator(".notice__gains").getAttribute("title")).resolves.toBe(Array(5).fill(`· ${hostile}`).join("\n"));
      await expect(page.locator(".notice__chip").first().innerText()).resolves.toBe(`<i x="`);

      await setAuto(page, "scan_all", { error: hostile });
      await rescanButton(page).click();
      await page.locator(".error-inline").waitFor();
      await expect(page.locator(".error-inline").innerText()).resolves.toContain(hostile);
      await expect(page.locator("i[x]").count()).resolves.toBe(0);
    });
  });
});

describe("score gauge", () => {
  const gaugeValue = (o: Opened) => o.page.locator(".gauge__value").innerText().then(Number);

  it("springs from 0 to the total, and from 0 again for a new total", async () => {
    await withPage({ fakeClock: true }, async (o) => {
      const { page } = o;
      await answer(page, "scan_all", { value: sampleScan() });
      await panel(page).waitFor();
      await page.clock.runFor(3000);
      await expect(gaugeValue(o)).resolves.toBe(86);

      const next = sampleScan();
      next.score.total = 120;
      await rescanButton(page).click();
      await answer(page, "scan_all", { value: next });
      // The render of the new report is not tied to the paused clock: wait for it. Only a spring
      // that restarts from 0 takes the shown value from 86 below 60 on its way to 100.
      await expect.poll(() => gaugeValue(o), { timeout: 15_000 }).toBeLessThan(60);
      await page.clock.runFor(3000);
      await expect(gaugeValue(o)).resolves.toBe(100);
      await expect(page.locator(".gauge").getAttribute("aria-label")).resolves.toBe("综合评分 100 分");
    });
  });

  it("shows the total at once when motion is reduced", async () => {
    await withPage({ reducedMotion: true, auto: { scan_all: { value: sampleScan() } } }, async (o) => {
      await panel(o.page).waitFor();
      await expect(gaugeValue(o)).resolves.toBe(86);
    });
  });
});
