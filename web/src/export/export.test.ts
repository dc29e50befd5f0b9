import { beforeEach, describe, expect, it, vi } from "vitest";
import { sampleScan } from "../../tests/fixtures/scan";
import type { AppInfo, ScanResult } from "../types";

const saveTextFile = vi.fn();
vi.mock("../platform", async (importOriginal) => ({ ...(await importOriginal<object>()), saveTextFile }));

const { exportReport, reportFileName } = await import("./exportReport");
const { renderJsonReport } = await import("./renderJson");
const { cellOr, escapeHtml, htmlBadge, renderHtmlReport } = await import("./renderHtml");

const INFO: AppInfo = { name: "Velmar · 环境检测", version: "9.8.7", author: "Tarnwell", homepage: "https://tarnwell.dev/", buildDate: "" };

/** The text of every cell of each row of the section titled `title`. */
function rows(html: string, title: string): string[][] {
  const start = html.indexOf(`<h2>${title}</h2>`);
  expect(start, title).toBeGreaterThan(0);
  const body = html.slice(start, html.indexOf("</section>", start));
  return [...body.matchAll(/<tr[^>]*>(.*?)<\/tr>/g)].map((m) =>
    [...m[1].matchAll(/<t[hd][^>]*>(.*?)<\/t[hd]>/g)].map((c) => c[1].replace(/<[^>]+>/g, "")),
  );
}
const row = (html: string, title: string, key: string) => rows(html, title).find((r) => r[0] === key);

function scanWith(change: (s: ScanResult) => void): ScanResult {
  const s = sampleScan();
  change(s);
  return s;
}

describe("file name", () => {
  it.each([
    [new Date(2026, 2, 4, 9, 5), "html", "Velmar环境检测报告-20260304-0905.html"],
    [new Date(2025, 11, 31, 23, 59, 59), "json", "Velmar环境检测报告-20251231-2359.json"],
  ])("%s with %s", (now, ext, name) => {
    expect(reportFileName(ext, now)).toBe(name);
  });
});

describe("JSON export", () => {
  it("is the reply as received: key order and nulls kept, two-space indent, shortest numbers, no final newline", () => {
    const received = JSON.parse('{"meta":{"scanMs":8.0,"isAdmin":null},"zeta":[1.50,"中文"],"alpha":{}}') as ScanResult;
    expect(renderJsonReport(received)).toBe(
      '{\n  "meta": {\n    "scanMs": 8,\n    "isAdmin": null\n  },\n  "zeta": [\n    1.5,\n    "中文"\n  ],\n  "alpha": {}\n}',
    );
  });
});

describe("HTML building blocks", () => {
  it.each([
    [`<a href="x">'&'</a>`, "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;"],
    ["&lt;", "&amp;lt;"],
    [null, ""],
    [undefined, ""],
    [0, "0"],
  ])("escapeHtml(%j)", (value, text) => {
    expect(escapeHtml(value)).toBe(text);
  });

  it("cellOr falls back for null and the empty text only, and never trims", () => {
    expect([cellOr(null), cellOr(""), cellOr(" "), cellOr(0), cellOr("", "—"), cellOr("<b>")]).toEqual(["未知", "未知", " ", "0", "—", "&lt;b&gt;"]);
  });

  it.each([
    ["pass", "ok", "通过"],
    ["warn", "warn", "注意"],
    ["fail", "fail", "不通过"],
    ["unknown", "unknown", "未知"],
    ['x" onclick="alert(1)', "unknown", "未知"],
    ["constructor", "unknown", "未知"],
  ])("badge of %j", (status, cls, text) => {
    expect(htmlBadge(status)).toBe(`<span class="badge badge--${cls}">${text}</span>`);
  });
});

describe("HTML report", () => {
  it("has the frame, the twelve sections in order and the credit line", () => {
    const html = renderHtmlReport(sampleScan(), INFO);
    expect(html.startsWith('<!doctype html>\n<html lang="zh-CN"><head><meta charset="utf-8">')).toBe(true);
    expect(html).toContain('<meta name="viewport" content="width=device-width, initial-scale=1">');
    expect(html).toContain("<title>Velmar · 环境检测 · 检测报告</title>");
    expect([...html.matchAll(/<h2>(.*?)<\/h2>/g)].map((m) => m[1])).toEqual([
      "综合评分", "系统", "主板与固件", "安全", "处理器", "内存", "显卡与显示", "硬盘", "网络", "运行环境", "兼容性", "监控（采集时快照）",
    ]);
    expect(html).toContain("采集耗时：3.1 秒 · 普通权限");
    expect(html).toContain("采集器 1.1.0 · 程序 v9.8.7");
    expect(html).toContain('<span class="hand">制作 Tarnwell · tarnwell.dev ｜ 主题形象 Velmar</span><span>Velmar · 环境检测 v9.8.7 · 2025-03-14</span>');
    expect(html).toContain('<span class="score-num">86.4<small>/ 100</small></span><span class="score-level">良好</span><span class="subtle">系统状态：可以升级</span>');
    // Key-value tables are headed 项目 / 值, the snapshot 指标 / 值.
    for (const title of ["系统", "主板与固件", "安全", "处理器"]) expect(rows(html, title)[0], title).toEqual(["项目", "值"]);
    expect(rows(html, "监控（采集时快照）")[0]).toEqual(["指标", "值"]);
    expect(rows(html, "综合评分")).toEqual([["维度", "得分", "权重", "依据"], ["处理器", "92", "25%", "负载低"], ["内存", "80", "20%", "容量充足"]]);
    expect(row(html, "系统", "版本")).toEqual(["版本", "10.0.22631 (UBR 4317) · 23H2"]);
    expect(row(html, "系统", "整机型号")).toEqual(["整机型号", "Tarnwell Lab Desk One"]);
    expect(rows(html, "运行环境").map((r) => r[0])).toEqual(["组件", ".NET Framework", "Microsoft.NETCore.App", "VC++ 2015-2022 (x64)", "DirectX", "WebView2", "Node.js", "Git", "WSL"]);
    expect(row(html, "运行环境", "Git")).toEqual(["Git", "2.47.0", "已安装", "C:\\Program Files\\Git\\cmd\\git.exe"]);
    expect(html).not.toContain("Docker Desktop");
  });

  it("without an about record names the product and version 1.2.0", () => {
    for (const info of [null, { ...INFO, name: "", version: "" }]) {
      const html = renderHtmlReport(scanWith((s) => (s.meta.scanMs = 8321)), info);
      expect(html).toContain("<title>Velmar · 环境检测 · 检测报告</title>");
      expect(html).toContain("<h1>Velmar · 环境检测 · 检测报告</h1>");
      expect(html).toContain("采集耗时：8.3 秒 · ");
      expect(html).toContain(" · 程序 v1.2.0</div>");
    }
  });

  it("gives each volume its row and the disk's model only on the first", () => {
    const html = renderHtmlReport(
      scanWith((s) => {
        const disk = s.disks[0];
        disk.healthPct = 0;
        disk.volumes = ["C:", "D:", "E:"].map((drive) => ({ drive, label: null, fs: "NTFS", totalBytes: 1024 ** 3, freeBytes: 512 * 1024 ** 2 }));
        s.disks.push({ ...disk, model: "Old HDD", mediaType: "", healthPct: null, volumes: [] });
      }),
      INFO,
    );
    expect(rows(html, "硬盘").slice(1)).toEqual([
      ["Samsung SSD 990 PRO 1TB · SSD", "NVMe", "932 GB", "0%", "C: 512 MB 可用 / 1 GB"],
      ["", "NVMe", "932 GB", "0%", "D: 512 MB 可用 / 1 GB"],
      ["", "NVMe", "932 GB", "0%", "E: 512 MB 可用 / 1 GB"],
      ["Old HDD", "NVMe", "932 GB", "—", "—"],
    ]);
    expect(row(html, "监控（采集时快照）", "磁盘健康")).toEqual(["磁盘健康", "Samsung SSD 990 PRO 1TB：healthy；Old HDD：healthy"]);
  });

  it("prints the fallbacks the report's gaps call for", () => {
    const html = renderHtmlReport(
      scanWith((s) => {
        s.displays[0].refreshHz = 0;
        s.displays[0].sizeInch = 0;
        s.network.adapters[0].speedMbps = 0;
        s.system.refreshHz = null;
        s.memory.dualChannelHint = false;
        s.runtime.directx.d3d12 = false;
        s.motherboard.tpmVersion = "2.0";
        s.motherboard.tpmEnabled = null;
        s.network.latencyMs = null;
        s.compat.verdict = "maybe";
        s.compat.items[0].status = "odd";
      }),
      INFO,
    );
    expect(rows(html, "显卡与显示")[3]).toEqual(["DELL U2723QE", "DEL", "2560x1440", "未知", "未知", "是"]);
    expect(rows(html, "网络")[1][3]).toBe("未知");
    expect(row(html, "系统", "刷新率")).toEqual(["刷新率", "未知"]);
    expect(html).toContain('<span class="subtle">通道未知 · 可用 19 GB</span>');
    expect(row(html, "运行环境", "DirectX")).toEqual(["DirectX", "12", "未知", "WDDM 未知"]);
    expect(row(html, "主板与固件", "TPM")).toEqual(["TPM", "2.0（已停用）"]);
    expect(row(html, "监控（采集时快照）", "网络")).toEqual(["网络", "已联网 · 延迟 未知"]);
    expect(html).toContain("<strong>未知</strong>");
    expect(html).toContain('<tr class="status-unknown"><td class="whole">处理器型号</td><td class="whole"><span class="badge badge--unknown">未知</span>');
  });
});

describe("export flow", () => {
  beforeEach(() => {
    saveTextFile.mockReset();
  });

  it("offers the file name and the one filter of each format and names the written path", async () => {
    saveTextFile.mockResolvedValue("D:\\报告\\r.html");
    const scan = sampleScan();
    await expect(exportReport("html", scan, INFO)).resolves.toEqual({ message: "报告已导出：D:\\报告\\r.html", tone: "ok" });
    await exportReport("json", scan, INFO);
    const [html, json] = saveTextFile.mock.calls.map((c) => c[0]);
    expect(html).toMatchObject({ filterName: "HTML 报告", extensions: ["html"], content: renderHtmlReport(scan, INFO) });
    expect(html.defaultName).toMatch(/^Velmar环境检测报告-\d{8}-\d{4}\.html$/);
    expect(json).toMatchObject({ filterName: "JSON 数据", extensions: ["json"], content: renderJsonReport(scan) });
    expect(json.defaultName).toMatch(/^Velmar环境检测报告-\d{8}-\d{4}\.json$/);
  });

  it.each([
    ["cancelled", () => saveTextFile.mockResolvedValue(null), { message: "已取消导出", tone: "ok" }],
    ["write refused", () => saveTextFile.mockRejectedValue("写入文件失败：Permission denied (os error 13)（路径：/x/r.html）"), { message: "导出失败：写入文件失败：Permission denied (os error 13)（路径：/x/r.html）", tone: "err" }],
    ["dialog error", () => saveTextFile.mockRejectedValue(new Error("dialog.save not allowed")), { message: "导出失败：dialog.save not allowed", tone: "err" }],
  ])("%s", async (_, arrange, outcome) => {
    arrange();
    await expect(exportReport("json", sampleScan(), null)).resolves.toEqual(outcome);
  });

  it("without a report asks for nothing", async () => {
    await expect(exportReport("html", null, INFO)).resolves.toEqual({ message: "还没有可导出的扫描结果", tone: "err" });
    expect(saveTextFile).not.toHaveBeenCalled();
  });
});
