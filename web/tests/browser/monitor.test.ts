// The monitor tab: sampling on a fake clock, pausing while hidden, one call in
// flight, history limits and the figures of a sample.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { answer, calls, panel, settle, useBrowser } from "./harness";
import { laptop2021 } from "../fixtures/laptop2021";
import type { LiveSnapshot } from "../../src/types";

const withPage = useBrowser({ beforeAll, afterAll });
const GiB = 1024 ** 3;

function sample(over: Partial<LiveSnapshot> = {}): LiveSnapshot {
  return {
    ts: Date.UTC(2026, 0, 5, 9, 0, 7),
    cpuUsage: 12.4,
    cpuPerCore: [0, 64.9, 65, 89.9, 90, 100],
    cpuFreqMhz: 2304,
    memUsedBytes: 9 * GiB,
    memTotalBytes: 16 * GiB,
    swapUsedBytes: 1 * GiB,
    swapTotalBytes: 4 * GiB,
    netRxBps: 2048,
    netTxBps: 512,
    diskReadBps: null,
    diskWriteBps: null,
    uptimeSec: 90,
    ...over,
  };
}

const open = { auto: { scan_all: { value: laptop2021() } }, fakeClock: true, reducedMotion: true, hash: "#monitor" };
const liveCalls = async (page: Page) => (await calls(page, "live_snapshot")).length;
const pending = (page: Page) =>
  page.evaluate(() => (window as unknown as { __fake: { pending: { cmd: string }[] } }).__fake.pending.filter((p) => p.cmd === "live_snapshot").length);
const setHidden = (page: Page, hidden: boolean) =>
  page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { value: h, configurable: true });
    Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
const chooseTab = async (page: Page, name: string) => {
  await page.getByRole("tab", { name }).click();
  await page.clock.runFor(50);
};

describe("monitor sampling", () => {
  it("samples at once and then every second, never while a call is pending", async () => {
    await withPage(open, async ({ page }) => {
      await panel(page).waitFor();
      await page.locator(".mon-topline").waitFor();
      expect(await calls(page, "live_snapshot")).toEqual([{ cmd: "live_snapshot", args: {} }]);
      await expect(page.locator(".mon-live").innerText()).resolves.toBe("实时采集中");

      // A call slower than a second: the ticks in between do nothing.
      await page.clock.runFor(2500);
      expect(await liveCalls(page)).toBe(1);
      await answer(page, "live_snapshot", { value: sample() });
      await page.getByText("最后更新 17:00:07").waitFor();
      await page.clock.runFor(1000);
      expect(await liveCalls(page)).toBe(2);
      await answer(page, "live_snapshot", { value: sample({ cpuUsage: 50 }) });
      await page.clock.runFor(1000);
      expect(await liveCalls(page)).toBe(3);
      await expect(page.locator(".mem-top, .glass-card").nth(1).locator(".card-head__extra").innerText()).resolves.toBe("2 个样本");
    });
  });

  it("pauses while the page is hidden and resumes at once with its history; no second call while the first is pending", async () => {
    await withPage(open, async ({ page }) => {
      await panel(page).waitFor();
      await answer(page, "live_snapshot", { value: sample() });
      await page.clock.runFor(1000);
      expect(await liveCalls(page)).toBe(2);

      // Hidden while the second call is under way, shown again at once.
      await setHidden(page, true);
      await expect(page.locator(".mon-live").innerText()).resolves.toBe("已暂停（页面不可见）");
      await expect(page.locator(".mon-live .dot").getAttribute("class")).resolves.toBe("dot dot--unknown");
      await page.clock.runFor(3000);
      expect(await liveCalls(page)).toBe(2);
      await setHidden(page, false);
      await page.clock.runFor(2000);
      expect(await liveCalls(page)).toBe(2);

      // The answer of the ended loop is dropped; the new loop then samples.
      await answer(page, "live_snapshot", { value: sample({ cpuUsage: 99 }) });
      await settle(page);
      await expect(page.locator(".metric-hero__value").first().innerText()).resolves.toBe("12.4%");
      await page.clock.runFor(1000);
      expect(await liveCalls(page)).toBe(3);
      await answer(page, "live_snapshot", { value: sample({ cpuUsage: 33 }) });
      await page.locator(".metric-hero__value", { hasText: "33%" }).waitFor();
      await expect(page.getByText("2 个样本").count()).resolves.toBe(1);
    });
  });

  it("leaving the tab drops the history; coming back while a call is pending starts no second call", async () => {
    await withPage(open, async ({ page }) => {
      await panel(page).waitFor();
      await answer(page, "live_snapshot", { value: sample() });
      await page.getByText("1 个样本").waitFor();
      await page.clock.runFor(1000);
      expect(await pending(page)).toBe(1);

      await chooseTab(page, "体检");
      await chooseTab(page, "监控");
      await page.clock.runFor(2500);
      expect(await liveCalls(page)).toBe(2);
      await expect(page.getByText("0 个样本").count()).resolves.toBe(1);
      await expect(page.locator(".spark__empty").allInnerTexts()).resolves.toEqual(["正在采样…", "正在采样…"]);

      await answer(page, "live_snapshot", { value: sample({ cpuUsage: 77 }) });
      await settle(page);
      await expect(page.getByText("0 个样本").count()).resolves.toBe(1);
      await page.clock.runFor(1000);
      expect(await liveCalls(page)).toBe(3);
      expect(await pending(page)).toBe(1);
    });
  });

  it("coming back while the tab is still fading out starts a fresh history", async () => {
    await withPage({ ...open, reducedMotion: false }, async ({ page }) => {
      await panel(page).waitFor();
      await answer(page, "live_snapshot", { value: sample() });
      await page.getByText("1 个样本").waitFor();
      await page.evaluate(() => ((document.querySelector("#panel-monitor") as HTMLElement).dataset.left = "1"));

      // Back before the leaving panel's fade has ended.
      await page.getByRole("tab", { name: "体检" }).click();
      await page.waitForFunction(() => document.querySelector('[role="tab"][aria-selected="true"]')?.textContent === "体检");
      await page.getByRole("tab", { name: "监控" }).click();
      // The panel shown now is another than the one left, and its history is its own.
      await expect
        .poll(async () => {
          await page.clock.runFor(100);
          return page.locator("#panel-monitor:not([data-left])").count();
        }, { timeout: 10_000 })
        .toBe(1);
      await expect(page.getByText(/^\d+ 个样本$/).allInnerTexts()).resolves.toEqual(["0 个样本"]);
    });
  });

  it("keeps the newest 60 samples", async () => {
    await withPage(open, async ({ page }) => {
      await panel(page).waitFor();
      for (let i = 0; i < 61; i++) {
        await answer(page, "live_snapshot", { value: sample({ cpuUsage: i }) });
        await page.clock.runFor(1000);
      }
      await page.getByText("60 个样本").waitFor();
      const line = await page.locator(".mon-chart--lg .spark__line").getAttribute("points");
      const points = line!.split(" ");
      expect(points).toHaveLength(60);
      // The oldest kept sample is the second one (load 1), at the left edge.
      expect(points[0]).toBe(`0.00,${(96 - 1 * 0.92).toFixed(2)}`);
      expect(points[59]).toBe(`100.00,${(96 - 60 * 0.92).toFixed(2)}`);
    });
  });

  it("a failed sample shows the tag with its message; the next success removes it", async () => {
    await withPage(open, async ({ page }) => {
      await panel(page).waitFor();
      await answer(page, "live_snapshot", { error: "实时监控状态异常（内部锁已损坏）" });
      const tag = page.locator(".mon-topline .tag--fail");
      await tag.waitFor();
      await expect(tag.innerText()).resolves.toBe("采样失败");
      await expect(tag.getAttribute("title")).resolves.toBe("实时监控状态异常（内部锁已损坏）");
      await expect(page.locator(".metric-hero__value").allInnerTexts()).resolves.toEqual(["--", "--", "--"]);
      await expect(page.locator(".spark__empty").allInnerTexts()).resolves.toEqual(["正在采样…", "正在采样…"]);
      await expect(page.getByText("每核占用").locator("xpath=ancestor::section").locator(".card-body").innerText()).resolves.toBe("正在采样…");

      await page.clock.runFor(1000);
      await answer(page, "live_snapshot", { value: sample() });
      await page.getByText("1 个样本").waitFor();
      await expect(tag.count()).resolves.toBe(0);
    });
  });
});

describe("monitor figures", () => {
  it("draws a sample: processor, memory, network, cores; no disk card without disk rates", async () => {
    await withPage(open, async ({ page }) => {
      await panel(page).waitFor();
      await answer(page, "live_snapshot", { value: sample() });
      await page.getByText("1 个样本").waitFor();
      await expect(page.locator(".metric-hero").allInnerTexts()).resolves.toEqual([
        "12.4%\nCPU\n当前频率 2.3 GHz\n已运行 1 分 30 秒",
        "56.3%\n已用\n9 GB / 16 GB\n可用 7 GB",
        "2 KB/s\n下行\n上行 512 B/s\n17:00:07",
      ]);
      await expect(page.locator(".mem-meta").innerText()).resolves.toBe("交换 1 GB / 4 GB\n总内存 16 GB");
      await expect(page.locator(".spark__ref-tag").innerText()).resolves.toBe("当前 12.4%");
      // One sample sits at the right edge; the network scale of a lone 2048 is 2048 × 1.18.
      await expect(page.locator(".mon-chart--lg .spark__line").getAttribute("points")).resolves.toBe(`100.00,${(96 - 12.4 * 0.92).toFixed(2)}`);
      await expect(page.locator(".mon-chart--md .spark__line").evaluateAll((e) => e.map((l) => l.getAttribute("points")))).resolves.toEqual([
        `100.00,${(96 - (100 / 1.18) * 0.92).toFixed(2)}`,
        `100.00,${(96 - ((512 / (2048 * 1.18)) * 100) * 0.92).toFixed(2)}`,
      ]);
      const cores = await page.locator(".core").evaluateAll((els) =>
        els.map((c) => `${c.getAttribute("title")}|${c.querySelector(".core__index")!.textContent}|${(c.querySelector(".core__fill") as HTMLElement).style.width}|${c.querySelector(".core__fill")!.className}`),
      );
      expect(cores).toEqual([
        "核心 1 · 0%|01|1.5%|core__fill",
        "核心 2 · 65%|02|64.9%|core__fill",
        "核心 3 · 65%|03|65%|core__fill core__fill--warn",
        "核心 4 · 90%|04|89.9%|core__fill core__fill--warn",
        "核心 5 · 90%|05|90%|core__fill core__fill--hot",
        "核心 6 · 100%|06|100%|core__fill core__fill--hot",
      ]);
      await expect(page.getByText("6 个逻辑核心").count()).resolves.toBe(1);
      await expect(page.getByText("磁盘读写").count()).resolves.toBe(0);
    });
  });

  it("a clock of 0 and a memory total of 0 show --; zero rates keep the chart at the bottom", async () => {
    await withPage(open, async ({ page }) => {
      await panel(page).waitFor();
      await answer(page, "live_snapshot", { value: sample({ cpuFreqMhz: 0, memTotalBytes: 0, memUsedBytes: 0, netRxBps: 0, netTxBps: 0 }) });
      await page.getByText("1 个样本").waitFor();
      await expect(page.locator(".metric-hero__aside").first().innerText()).resolves.toBe("当前频率 --\n已运行 1 分 30 秒");
      await expect(page.locator(".metric-hero__value").nth(1).innerText()).resolves.toBe("--");
      await expect(page.getByText("可用 --").count()).resolves.toBe(1);
      await expect(page.getByRole("progressbar", { name: "内存使用率" }).getAttribute("aria-valuenow")).resolves.toBe("0");
      await expect(page.locator(".mon-chart--md .spark__line").first().getAttribute("points")).resolves.toBe("100.00,96.00");
    });
  });
});
