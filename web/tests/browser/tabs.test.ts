// The dashboard, runtime and compatibility tabs on the machines' reports.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { answer, calls, panel, useBrowser } from "./harness";
import { everyText, sampleScan } from "../fixtures/scan";
import { laptop2021 } from "../fixtures/laptop2021";
import { desktop2014 } from "../fixtures/desktop2014";
import { arm64Laptop } from "../fixtures/arm64laptop";
import { faceCharacters } from "../../scripts/face-text.mjs";
import type { ScanResult } from "../../src/types";

const withPage = useBrowser({ beforeAll, afterAll });
const shown = (scan: ScanResult, hash = "") => ({ hash, auto: { scan_all: { value: scan } }, reducedMotion: true });
const text = (page: Page, selector: string) => page.locator(selector).allInnerTexts();
/** The rows of the card titled `card` as "key=value", with "[tone]" for a toned value. */
const rows = (page: Page, card: string) =>
  page
    .locator(".glass-card", { has: page.locator(".card-head__title", { hasText: card }) })
    .locator(".info-row")
    .evaluateAll((els) =>
      els.map((e) => {
        const v = e.querySelector(".info-row__v")!;
        const tone = /info-row__v--(ok|warn|fail)/.exec(v.className)?.[1];
        return `${e.querySelector(".info-row__k")!.textContent}=${v.textContent}${tone ? `[${tone}]` : ""}`;
      }),
    );

describe("dashboard", () => {
  it("draws the 2021 laptop: score, sub-scores, fact cards in order, configuration code", async () => {
    await withPage(shown(laptop2021()), async ({ page }) => {
      await panel(page).waitFor();
      await expect(page.locator(".gauge").getAttribute("aria-label")).resolves.toBe("综合评分 87 分");
      await expect(text(page, ".score-card__level-text, .score-card__hand, .score-card__meta")).resolves.toEqual([
        "良好",
        "整体状态不错～",
        "采集耗时 5.5 秒 · 2026-01-05 17:02\n管理员权限 · 明细完整",
      ]);
      await expect(page.locator(".score-card__level .dot").getAttribute("class")).resolves.toContain("dot--pass");
      await expect(page.locator(".dim__weight").allInnerTexts()).resolves.toEqual(["权重 25%", "权重 20%", "权重 25%", "权重 15%", "权重 15%"]);
      await expect(page.locator(".dim__score").evaluateAll((e) => e.map((x) => x.className))).resolves.toEqual([
        "dim__score dim__score--good",
        "dim__score dim__score--high",
        "dim__score dim__score--high",
        "dim__score dim__score--good",
        "dim__score dim__score--good",
      ]);
      await expect(page.locator(".dim .bar").first().getAttribute("aria-label")).resolves.toBe("处理器 79 分");

      await expect(text(page, ".cards-grid .card-head__title")).resolves.toEqual(["系统", "处理器", "内存", "显卡", "硬盘", "网络", "安全", "主板与固件"]);
      expect(await rows(page, "系统")).toEqual([
        "操作系统=Windows 11 家庭中文版 23H2",
        "版本=10.0.22631 · UBR 4602",
        "激活=已激活（OEM）[ok]",
        "运行时长=2 天 7 小时",
        "分辨率=1920x1080 @ 144Hz",
        "计算机名=LEGION-5 · zhou",
        "电源计划=高性能",
        "安装日期=2021-09-18",
      ]);
      expect((await rows(page, "处理器")).slice(1, 5)).toEqual(["核心=8 核 16 线程 x64", "频率=2.3 GHz → 未知", "当前频率=2.3 GHz", "缓存=L2 10 MB · L3 24 MB"]);
      await expect(text(page, ".mem-top, .module__name, .module__meta")).resolves.toEqual([
        "8.99 GB\n/ 15.8 GB\n已用 56.9%",
        "ChannelA-DIMM0 · M471A1K43DB1-CWE",
        "DDR4 · 3200 MHz · Samsung · SODIMM",
        "ChannelB-DIMM0 · M471A1K43DB1-CWE",
        "DDR4 · 3200 MHz · Samsung · SODIMM",
      ]);
      await expect(text(page, ".adapter__name, .display-row")).resolves.toEqual(
        expect.arrayContaining(["Intel(R) UHD Graphics", "NVIDIA GeForce RTX 3060 Laptop GPU", "内置显示屏\n1920x1080 · 144Hz · 15.6″ · 主屏", "以太网"]),
      );
      await expect(text(page, ".disk-top .tag, .disk-meta, .volume__head")).resolves.toEqual([
        "健康 98%",
        "NVMe\nSSD\n477 GB\n温度 38 ℃\n通电 5,120 小时",
        "C: · Windows\n已用 301 GB / 476 GB\n剩余 175 GB",
      ]);
      expect(await rows(page, "网络")).toEqual([
        "IPv4=192.168.31.107",
        "网关=192.168.31.1",
        "DNS=192.168.31.1 / 223.5.5.5",
        "MAC=A4:B1:C1:2D:3E:4F",
        "MAC=8C:16:45:AA:BB:CC",
        "状态=未连接 · 无 IP 信息[warn]",
      ]);
      expect(await rows(page, "安全")).toEqual([
        "实时保护=已开启[ok]",
        "第三方杀软=未检测到",
        "防火墙=已开启（域/专用/公用）",
        "用户账户控制=已开启",
        "安全启动=是[ok]",
        "TPM=2.0（已启用）",
      ]);
      await expect(page.locator(".config-code").innerText()).resolves.toBe(
        "11th Gen Intel(R) Core(TM) i7-11800H @ 2.30GHz / 15.8GB DDR4-3200 / GeForce RTX 3060 Laptop GPU 6GB / LNVNB161216 / Windows 11 家庭中文版 23H2·22631",
      );
    });
  });

  it("draws the 2014 desktop's fallbacks and tones: unknown channel, a module without facts, full and worn disks", async () => {
    await withPage(shown(desktop2014()), async ({ page }) => {
      await panel(page).waitFor();
      await expect(text(page, ".score-card__level-text")).resolves.toEqual(["较差"]);
      await expect(text(page, ".mem-stat__v")).resolves.toEqual(["7.92 GB", "1.53 GB", "未知"]);
      await expect(text(page, ".module__name, .module__meta")).resolves.toEqual(["DIMM1 · 99U5584-005.A00LF", "DDR3 · 1600 MHz · Kingston · DIMM", "DIMM2 · 型号未知", "规格未知"]);
      const bars = await page.locator(".glass-card .bar").evaluateAll((els) =>
        els.map((b) => `${b.getAttribute("aria-label")}:${b.getAttribute("aria-valuenow")}:${b.firstElementChild!.className}`),
      );
      expect(bars.filter((b) => !b.startsWith("处理器") && !/^(内存|存储|显卡|系统) /.test(b))).toEqual([
        "内存使用率:81:bar__fill bar__fill--warn",
        "C: 使用率:92:bar__fill bar__fill--fail",
        "硬盘健康度:71:bar__fill bar__fill--warn",
        "D: 使用率:58:bar__fill",
        "E: 使用率:18:bar__fill",
      ]);
      await expect(text(page, ".disk-top .tag")).resolves.toEqual(["健康", "有警告 71%"]);
      await expect(text(page, ".disk-meta")).resolves.toEqual(["SATA\nSSD\n233 GB\n温度 未知\n通电 未知", "SATA\nHDD\n932 GB\n温度 41 ℃\n通电 38,211 小时"]);
      expect((await rows(page, "主板与固件")).filter((r) => /^(主板|安全启动|TPM)=/.test(r))).toEqual(["主板=Dell Inc.", "安全启动=否[fail]", "TPM=未知"]);
      expect((await rows(page, "安全"))[0]).toBe("实时保护=已关闭[fail]");
      expect((await rows(page, "系统"))[2]).toBe("激活=未激活");
    });
  });

  it("empty lists show their hints; a TPM of unknown state reads as disabled", async () => {
    const scan = sampleScan();
    scan.score.parts = [];
    scan.gpus = [];
    scan.displays = [];
    scan.disks = [];
    scan.network.adapters = [];
    scan.memory.modules = [];
    scan.motherboard.tpmVersion = "2.0";
    scan.motherboard.tpmEnabled = null;
    await withPage(shown(scan), async ({ page }) => {
      await panel(page).waitFor();
      await expect(text(page, ".hint")).resolves.toEqual(["评分明细未检测到。", "未检测到内存条明细。", "未检测到显卡。", "未检测到硬盘。", "未检测到网络适配器。"]);
      await expect(page.locator(".display-block").count()).resolves.toBe(0);
      await expect(page.locator(".gauge").getAttribute("aria-label")).resolves.toBe("综合评分 86 分");
      expect((await rows(page, "主板与固件"))[6]).toBe("TPM=2.0（已停用）[warn]");
    });
  });
});

describe("configuration code copy", () => {
  const refused = { "plugin:clipboard-manager|write_text": { error: "plugin clipboard-manager not allowed: write_text" } };

  it("the refused clipboard falls back to the copy command; 已复制 holds for 1,800 ms", async () => {
    await withPage({ auto: { scan_all: { value: laptop2021() }, ...refused }, fakeClock: true }, async ({ page }) => {
      await panel(page).waitFor();
      await page.evaluate(() => {
        const w = window as unknown as { copied: string[] };
        w.copied = [];
        document.addEventListener("copy", (e) => w.copied.push(e.target instanceof HTMLTextAreaElement ? e.target.value : String(getSelection())));
      });
      const button = page.locator(".config-card button");
      await button.click();
      await page.locator(".toast").getByText("配置码已复制到剪贴板").waitFor();
      await expect(button.innerText()).resolves.toBe("已复制");
      expect(await calls(page, "plugin:clipboard-manager|write_text")).toHaveLength(1);
      await expect(page.evaluate(() => document.activeElement?.textContent)).resolves.toBe("已复制");
      const code = await page.locator(".config-code").innerText();
      await expect(page.evaluate(() => (window as unknown as { copied: string[] }).copied)).resolves.toEqual([code]);
      await expect(page.locator("textarea").count()).resolves.toBe(0);

      await page.clock.runFor(1700);
      await expect(button.innerText()).resolves.toBe("已复制");
      await page.clock.runFor(150);
      await expect(button.innerText()).resolves.toBe("复制");
    });
  });

  it("both ways failing says so and leaves the button; Ctrl+C in the box copies, but not over a selection", async () => {
    await withPage({ auto: { scan_all: { value: laptop2021() }, ...refused } }, async ({ page }) => {
      await panel(page).waitFor();
      await page.evaluate(() => {
        document.execCommand = () => false;
      });
      await page.locator(".config-card button").click();
      await page.locator(".toast--err").getByText("复制失败，可以手动选中文本复制").waitFor();
      await expect(page.locator(".config-card button").innerText()).resolves.toBe("复制");

      await page.evaluate(() => {
        const w = window as unknown as { toasts: string[] };
        w.toasts = [];
        new MutationObserver(() => w.toasts.push(document.querySelector(".toast")?.textContent ?? "")).observe(document.body, { subtree: true, childList: true });
        document.execCommand = () => true;
      });
      // A part of the code selected: the webview copies it, the page stays out.
      await page.locator(".config-code").focus();
      await page.evaluate(() => {
        const node = document.querySelector(".config-code")!.firstChild!;
        getSelection()!.setBaseAndExtent(node, 0, node, 5);
      });
      await page.keyboard.press("Control+c");
      await page.waitForTimeout(200);
      expect(await calls(page, "plugin:clipboard-manager|write_text")).toHaveLength(1);

      await page.evaluate(() => getSelection()!.removeAllRanges());
      await page.locator(".config-code").focus();
      await page.keyboard.press("Control+c");
      await page.locator(".toast").getByText("配置码已复制到剪贴板").waitFor();
      expect(await calls(page, "plugin:clipboard-manager|write_text")).toHaveLength(2);
      // The copy's own text field is gone and the focus is back in the box.
      await expect(page.evaluate(() => document.activeElement?.className)).resolves.toBe("config-code");
      await expect(page.locator(".config-code").getAttribute("aria-label")).resolves.toBe("配置码，聚焦后按 Ctrl+C 复制");
    });
  });
});

describe("runtime tab", () => {
  it("the 2021 laptop: sentence with its 16 GB phrases, software by category, ten groups, foot", async () => {
    await withPage(shown(laptop2021(), "#runtime"), async ({ page }) => {
      await panel(page).waitFor();
      await expect(page.locator(".runtime-quote__text").innerText()).resolves.toBe(
        "这台机器适合跑：日常办公与网页浏览、多任务与轻度创作、本地开发与脚本自动化、数据库与容器、主流 3A 游戏。 9 / 10 项运行环境已就绪，另外找到 3 个常用软件（2 个正在运行）。",
      );
      await expect(text(page, ".software-card .card-head__extra, .software-group__head")).resolves.toEqual([
        "3 个",
        "数据库\n1\n运行中",
        "开发工具\n1",
        "常用软件\n1\n运行中",
      ]);
      const softwareRows = await page.locator(".software-row").evaluateAll((els) =>
        els.map((r) => [r.firstElementChild!.className, r.querySelector(".software-row__ver")!.textContent, r.querySelector(".software-row__path")!.textContent, r.getAttribute("title")]),
      );
      expect(softwareRows).toEqual([
        ["dot dot--pass", "8.0.36", "C:\\Program Files\\MySQL\\MySQL Server 8.0\\bin\\mysqld.exe", "服务 MySQL80 · 端口 3306"],
        ["dot dot--unknown", "1.96.2", "C:\\Users\\zhou\\AppData\\Local\\Programs\\Microsoft VS Code\\Code.exe", null],
        ["dot dot--pass", "—", "C:\\Program Files (x86)\\Steam", "C:\\Program Files (x86)\\Steam"],
      ]);
      await expect(page.locator(".runtime-section-head").textContent()).resolves.toBe("运行环境9 / 10 组已就绪");
      await expect(text(page, ".env-card__head")).resolves.toEqual([
        ".NET Framework\n2 个版本",
        ".NET 运行时\n2 个运行时",
        "VC++ 运行库\n3 个版本",
        "DirectX\nv12",
        "WebView2\n已安装",
        "Java 运行时\n未检测到",
        "Node.js\nv20.11.1",
        "Python\nv3.11.7",
        "Git\nv2.43.0.windows.1",
        "WSL\n1 个发行版",
      ]);
      await expect(page.locator(".env-card").nth(5).locator(".env-row").innerText()).resolves.toBe("Java\n未检测到\n未检测到");
      await expect(page.locator(".env-card").first().locator(".env-row .dot").evaluateAll((e) => e.map((d) => d.className))).resolves.toEqual([
        "dot dot--pass",
        "dot dot--warn",
      ]);
      await expect(page.locator(".env-foot").innerText()).resolves.toBe("共 10 组运行环境 · 已检测到 9 组 · PowerShell 5.1.22621.4391");
    });
  });

  it.each([
    [desktop2014(), "这台机器适合跑：日常办公与网页浏览、常见 Windows 桌面软件、视频剪辑与 GPU 加速。 3 / 10 项运行环境已就绪。", "未检测到", 0],
    // A category outside the six is counted but listed nowhere.
    [arm64Laptop(), "这台机器适合跑：日常办公与网页浏览、多任务与轻度创作、本地开发与脚本自动化。 7 / 10 项运行环境已就绪，另外找到 3 个常用软件（1 个正在运行）。", "3 个", 2],
  ])("%#: the sentence and the software card follow the machine", async (scan, sentence, extra, groups) => {
    await withPage(shown(scan, "#runtime"), async ({ page }) => {
      await panel(page).waitFor();
      await expect(page.locator(".runtime-quote__text").innerText()).resolves.toBe(sentence);
      await expect(page.locator(".software-card .card-head__extra").innerText()).resolves.toBe(extra);
      await expect(page.locator(".software-group").count()).resolves.toBe(groups);
      await expect(page.locator(".software-empty").count()).resolves.toBe(groups ? 0 : 1);
      await expect(page.locator(".software-foot").innerText()).resolves.toBe("绿点＝后台服务/进程正在运行 · 悬停行可看端口、引擎版本等备注");
    });
  });

  it("quotes around a path go, a missing PowerShell version and software none running", async () => {
    const scan = arm64Laptop();
    scan.runtime.powershellVersion = null;
    scan.runtime.software = scan.runtime.software.map((s) => ({ ...s, running: false }));
    await withPage(shown(scan, "#runtime"), async ({ page }) => {
      await panel(page).waitFor();
      await expect(page.locator(".runtime-quote__text").innerText()).resolves.toMatch(/，另外找到 3 个常用软件。$/);
      await expect(page.locator(".software-row__path").first().innerText()).resolves.toBe("C:\\Users\\lin\\AppData\\Local\\Programs\\Microsoft VS Code\\Code.exe");
      await expect(page.locator(".env-foot").innerText()).resolves.toBe("共 10 组运行环境 · 已检测到 7 组 · PowerShell 版本未知");
    });
  });
});

describe("compatibility tab", () => {
  it("the 2014 desktop: blocked banner, counts as given, one row per item with its reason", async () => {
    const scan = desktop2014();
    scan.compat.unknownCount = null;
    await withPage(shown(scan, "#compat"), async ({ page }) => {
      await panel(page).waitFor();
      await expect(page.locator(".verdict").getAttribute("class")).resolves.toBe("verdict verdict--blocked card-enter");
      await expect(page.locator(".verdict .lucide-shield-x").count()).resolves.toBe(1);
      await expect(text(page, ".verdict__eyebrow, .verdict__title, .verdict__sub")).resolves.toEqual([
        "升级体检结论",
        "不满足",
        "存在硬性条件未满足，直接升级会失败或体验很差。",
      ]);
      await expect(page.locator(".count-pill").allTextContents()).resolves.toEqual(["通过 1", "风险 1", "不满足 4", "未知 0"]);
      await expect(page.locator(".compat-card .card-head__extra").innerText()).resolves.toBe("共 6 项");
      const items = await page.locator(".compat-item").evaluateAll((els) =>
        els.map((e) => [e.className, e.querySelector(".tag")!.textContent, e.querySelector(".compat-item__reason")?.textContent ?? null]),
      );
      expect(items).toEqual([
        ["compat-item is-fail", "不通过", "该处理器不在 Windows 11 官方支持范围内"],
        ["compat-item", "通过", null],
        ["compat-item is-fail", "不通过", "需要在 BIOS 中切换到 UEFI 启动"],
        ["compat-item is-fail", "不通过", "未检测到 TPM"],
        ["compat-item is-warn", "需注意", "Windows 10 已停止支持"],
        ["compat-item is-fail", "不通过", "系统盘剩余空间不足 64 GB"],
      ]);
      const colours = await page.locator(".compat-item__reason").evaluateAll((e) => e.map((r) => getComputedStyle(r).color));
      expect(new Set(colours).size).toBe(2);
    });
  });

  it("unknown words: a verdict outside the three takes the warn entry; a status outside the four is unknown", async () => {
    const scan = laptop2021();
    scan.compat.verdict = "maybe";
    scan.compat.items[0] = { ...scan.compat.items[0], status: "skipped", reason: "需要管理员权限" };
    scan.compat.items[1] = { ...scan.compat.items[1], status: '"><b>x</b>', detail: "   " };
    scan.compat.items[2] = { ...scan.compat.items[2], status: "pass", reason: "不应显示", actual: " ", requirement: "" };
    await withPage(shown(scan, "#compat"), async ({ page }) => {
      await panel(page).waitFor();
      await expect(page.locator(".verdict").getAttribute("class")).resolves.toBe("verdict verdict--warn card-enter");
      await expect(page.locator(".verdict__title").innerText()).resolves.toBe("有风险项");
      await expect(page.locator(".verdict .lucide-shield-x").count()).resolves.toBe(1);
      const items = await page.locator(".compat-item").evaluateAll((els) =>
        els.slice(0, 3).map((e) => [e.className, e.querySelector(".tag")!.className, e.querySelector(".tag")!.textContent, e.querySelector("svg")!.getAttribute("class")]),
      );
      expect(items.map((i) => i.slice(0, 3))).toEqual([
        ["compat-item is-unknown", "tag tag--muted", "未知"],
        ["compat-item is-unknown", "tag tag--muted", "未知"],
        ["compat-item", "tag tag--ok", "通过"],
      ]);
      expect(items[0][3]).toContain("lucide-circle-question-mark");
      await expect(page.locator(".compat-item").first().locator(".compat-item__reason").innerText()).resolves.toBe("需要管理员权限");
      await expect(page.locator(".compat-item").nth(1).locator(".compat-item__detail").count()).resolves.toBe(0);
      await expect(page.locator(".compat-item").nth(2).locator(".compat-item__reason").count()).resolves.toBe(0);
      await expect(page.locator(".compat-item").nth(2).locator(".compat-item__v").allInnerTexts()).resolves.toEqual(["未知", "未知"]);
      await expect(page.locator("main b").count()).resolves.toBe(4);
      await expect(page.locator("main").innerHTML()).resolves.not.toMatch(/undefined|skipped/);
    });
  });

  it("no items: the count, the legend and the empty line, without the column head", async () => {
    const scan = laptop2021();
    scan.compat.items = [];
    await withPage(shown(scan, "#compat"), async ({ page }) => {
      await panel(page).waitFor();
      await expect(page.locator(".compat-card .card-head__extra").innerText()).resolves.toBe("共 0 项");
      await expect(text(page, ".compat-legend__item")).resolves.toEqual(["通过", "需注意", "不通过", "未知"]);
      await expect(page.getByText("未检测到兼容性项目。").count()).resolves.toBe(1);
      await expect(page.locator(".compat-head").count()).resolves.toBe(0);
    });
  });
});

describe("every tab", () => {
  it("every report text shows literally in every tab and nothing in it runs", async () => {
    const hostile = `<img src=x onerror=alert(1)>&"'`;
    const scan = everyText(laptop2021(), hostile);
    await withPage({ auto: { scan_all: { value: scan }, live_snapshot: { error: hostile } } }, async ({ page }) => {
      const dialogs: string[] = [];
      page.on("dialog", (d) => {
        dialogs.push(d.message());
        void d.dismiss();
      });
      await panel(page).waitFor();
      for (const tab of ["dashboard", "runtime", "compat", "monitor"]) {
        await page.evaluate((t) => (location.hash = `#${t}`), tab);
        await page.locator(`#panel-${tab}`).waitFor();
        await page.waitForTimeout(400);
        await expect(page.locator('main img:not([src*="portrait"])').count()).resolves.toBe(0);
        if (tab !== "monitor") await expect(page.locator("main").innerText()).resolves.toContain(hostile);
      }
      await expect(page.locator(".mon-topline .tag--fail").getAttribute("title")).resolves.toBe(hostile);
      const classes = await page.evaluate(() => [...document.querySelectorAll("[class]")].map((e) => e.getAttribute("class")!).join(" "));
      expect(classes).not.toMatch(/[<>&"']|onerror|undefined/);
      expect(dialogs).toEqual([]);
    });
  });

  it("the two faces carry every character they set in every tab", async () => {
    const faces = { "ZCOOL XiaoWei": faceCharacters("display"), "Ma Shan Zheng": faceCharacters("hand") };
    for (const scan of [laptop2021(), desktop2014(), arm64Laptop()]) {
      await withPage(shown(scan), async ({ page }) => {
        await panel(page).waitFor();
        for (const tab of ["dashboard", "runtime", "compat"]) {
          await page.evaluate((t) => (location.hash = `#${t}`), tab);
          await page.locator(`#panel-${tab}`).waitFor();
          const set = await page.evaluate(() => {
            const out: Record<string, string> = {};
            const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
            for (let n = walker.nextNode(); n; n = walker.nextNode()) {
              const face = getComputedStyle(n.parentElement!).fontFamily.split(",")[0].replace(/"/g, "").trim();
              out[face] = (out[face] ?? "") + n.textContent;
            }
            return out;
          });
          for (const [face, chars] of Object.entries(faces)) {
            const missing = [...new Set(set[face] ?? "")].filter((c) => c.trim() !== "" && !chars.includes(c));
            expect(missing, `${face} on ${tab}`).toEqual([]);
          }
        }
      });
    }
  });
});

describe("layout", () => {
  const columns = (page: Page, selector: string) =>
    page.locator(selector).evaluate((e) => getComputedStyle(e).gridTemplateColumns.split(" ").length);

  it.each([
    [1180, { cards: 3, env: 2, mon: 2, cores: 2 }],
    [980, { cards: 2, env: 2, mon: 2, cores: 2 }],
  ])("at %i px the columns are %j and nothing overflows sideways", async (width, expected) => {
    await withPage(shown(laptop2021()), async ({ page }) => {
      await page.setViewportSize({ width, height: 700 });
      await panel(page).waitFor();
      const seen: Record<string, number> = { cards: await columns(page, ".cards-grid") };
      const overflow = () => page.evaluate(() => Math.max(0, document.documentElement.scrollWidth - document.documentElement.clientWidth));
      expect(await overflow()).toBe(0);
      await page.evaluate(() => (location.hash = "#runtime"));
      seen.env = await columns(page, ".env-groups");
      expect(await overflow()).toBe(0);
      await page.evaluate(() => (location.hash = "#compat"));
      await page.locator(".compat-head").waitFor();
      expect(await overflow()).toBe(0);
      await page.evaluate(() => (location.hash = "#monitor"));
      seen.mon = await columns(page, ".mon-grid");
      await answer(page, "live_snapshot", { value: { ts: 0, cpuUsage: 1, cpuPerCore: [1, 2, 3, 4], cpuFreqMhz: 1, memUsedBytes: 1, memTotalBytes: 2, swapUsedBytes: 0, swapTotalBytes: 0, netRxBps: 0, netTxBps: 0, diskReadBps: null, diskWriteBps: null, uptimeSec: 1 } });
      await page.locator(".core-grid").waitFor();
      seen.cores = await columns(page, ".core-grid");
      expect(await overflow()).toBe(0);
      expect(seen).toEqual(expected);
    });
  });

  it("at 840 px compatibility rows restack with their labels and the column head is hidden", async () => {
    await withPage(shown(desktop2014(), "#compat"), async ({ page }) => {
      await page.setViewportSize({ width: 840, height: 700 });
      await panel(page).waitFor();
      await expect(page.locator(".compat-head").isVisible()).resolves.toBe(false);
      await expect(page.locator(".compat-item").first().locator(".compat-item__v").allInnerTexts()).resolves.toEqual([
        "实测Intel(R) Core(TM) i5-4590 CPU @ 3.30GHz",
        "要求Intel 第 8 代及以上 / AMD Zen 2 及以上",
      ]);
      const [flag, name] = await Promise.all([".compat-item__flag", ".compat-item__name"].map((s) => page.locator(s).first().boundingBox()));
      expect(Math.abs(flag!.y - name!.y)).toBeLessThan(6);
    });
  });

  it("fact cards fill each column top to bottom; a card that changes column keeps its element and plays its entry once", async () => {
    await withPage({ auto: { scan_all: { value: laptop2021() } } }, async ({ page }) => {
      await page.setViewportSize({ width: 1180, height: 800 });
      await panel(page).waitFor();
      const cards = page.locator(".cards-grid .glass-card");
      await expect.poll(() => cards.evaluateAll((els) => els.reduce((n, e) => n + e.getAnimations().length, 0)), { timeout: 10_000 }).toBe(0);
      await cards.evaluateAll((els) => els.forEach((e, i) => ((e as HTMLElement).dataset.seen = String(i))));
      const spots = () =>
        cards.evaluateAll((els) =>
          els.map((e) => {
            const r = e.getBoundingClientRect();
            return { seen: (e as HTMLElement).dataset.seen, left: Math.round(r.left), top: r.top, bottom: r.bottom, entering: e.getAnimations().length };
          }),
        );
      // In order: a later card stands in the same column below the one before it, or in a
      // column further right.
      const inOrder = (seen: Awaited<ReturnType<typeof spots>>) =>
        seen.every((b, i) => i === 0 || b.left > seen[i - 1].left || (b.left === seen[i - 1].left && b.top >= seen[i - 1].bottom + 19));
      const layouts: string[] = [];
      for (const width of [1180, 1160, 1000, 1180]) {
        await page.setViewportSize({ width, height: 800 });
        await expect.poll(async () => inOrder(await spots()), { timeout: 10_000 }).toBe(true);
        const seen = await spots();
        expect(seen.map((s) => [s.seen, s.entering])).toEqual(seen.map((_, i) => [String(i), 0]));
        layouts.push(seen.map((s) => s.left).join(" "));
      }
      // The narrowing moved cards between columns.
      expect(new Set(layouts).size).toBeGreaterThan(1);
    });
  });

  it("a card lifts on hover once its entry has ended", async () => {
    await withPage({ auto: { scan_all: { value: laptop2021() } } }, async ({ page }) => {
      await panel(page).waitFor();
      const card = page.locator(".cards-grid .glass-card").first();
      await expect.poll(() => card.evaluate((e) => e.getAnimations().length), { timeout: 10_000 }).toBe(0);
      await card.hover();
      await expect.poll(() => card.evaluate((e) => getComputedStyle(e).transform), { timeout: 10_000 }).toBe("matrix(1, 0, 0, 1, 0, -1)");
    });
  });
});
