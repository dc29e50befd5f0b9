import { describe, expect, it } from "vitest";
import { sampleScan } from "../../tests/fixtures/scan";
import { laptop2021 } from "../../tests/fixtures/laptop2021";
import { desktop2014 } from "../../tests/fixtures/desktop2014";
import { arm64Laptop } from "../../tests/fixtures/arm64laptop";
import type { ScanResult } from "../types";
import { roundHalfEven, runtimeGroups, softwareGroups, trimQuotes, usageHint, versionAtLeast } from "./runtimeGroups";

const group = (scan: ScanResult, key: string) => runtimeGroups(scan).find((g) => g.key === key)!;

describe("versionAtLeast and trimQuotes", () => {
  it.each([
    ["4.8", [4, 8], true],
    ["4.8.1", [4, 8], true],
    ["4.7.2", [4, 8], false],
    ["4.x", [4, 8], false],
    ["10", [4, 8], true],
    ["", [4, 8], false],
    [null, [0], false],
    ["v2.43.0.windows.1", [2, 43], true],
  ] as const)("%j against %j is %s", (version, target, expected) => {
    expect(versionAtLeast(version, target)).toBe(expected);
  });

  it.each([
    ['"C:\\a b\\c.exe"', "C:\\a b\\c.exe"],
    ["\u201cC:\\x\u201d", "C:\\x"],
    ["  '\"C:\\y\"'  ", "C:\\y"],
    ["plain", "plain"],
    [null, ""],
  ])("%j loses its quotation marks", (text, expected) => {
    expect(trimQuotes(text)).toBe(expected);
  });

  it.each([
    [15.5, 16],
    [16.5, 16],
    [14.5, 14],
    [7.92, 8],
    [15.49, 15],
  ])("%s rounds half to even to %s", (n, expected) => {
    expect(roundHalfEven(n)).toBe(expected);
  });
});

describe("runtime groups", () => {
  it("a .NET Framework group passes on its highest version while older rows stay warn", () => {
    const scan = sampleScan();
    scan.runtime.dotnetFramework = [
      { version: "4.7.2", release: 461814, installed: true },
      { version: "3.5", release: 0, installed: true },
      { version: "4.0", release: null, installed: false },
    ];
    let g = group(scan, "netfx");
    expect([g.status, g.summary, g.rows.map((r) => [r.status, r.path])]).toEqual(["warn", "2 个版本", [["warn", "Release 461814"], ["warn", null]]]);

    scan.runtime.dotnetFramework.push({ version: "4.8.1", release: 533320, installed: true });
    g = group(scan, "netfx");
    expect([g.status, g.rows.map((r) => r.status)]).toEqual(["pass", ["warn", "warn", "pass"]]);

    scan.runtime.dotnetFramework = [{ version: "4.8", release: 1, installed: false }];
    expect(group(scan, "netfx")).toMatchObject({ status: "fail", summary: "缺失", rows: [{ name: ".NET Framework 4.x", path: "未安装", status: "fail" }] });
  });

  it.each([
    [{ d3d12: null, major: 12 }, "pass"],
    [{ d3d12: false, major: 12 }, "fail"],
    [{ d3d12: true, major: null }, "warn"],
    [{ d3d12: null, major: null }, "unknown"],
  ])("DirectX %j is %s", (dx, status) => {
    const scan = sampleScan();
    scan.runtime.directx = { ...scan.runtime.directx, ...dx, wddm: null };
    expect(group(scan, "directx").status).toBe(status);
    expect(group(scan, "directx").rows[0].path).toBe(dx.d3d12 === true ? "D3D12 可用" : "未提供");
  });

  it("the fixtures' machines give their groups", () => {
    const summaries = (scan: ScanResult) => runtimeGroups(scan).map((g) => `${g.key}:${g.status}:${g.summary}`);
    expect(summaries(desktop2014())).toEqual([
      "netfx:warn:2 个版本",
      "dotnet:unknown:未检测到",
      "vcpp:pass:2 个版本",
      "directx:pass:v12",
      "webview2:fail:缺失",
      "java:pass:1 个",
      "node:unknown:未检测到",
      "python:unknown:未检测到",
      "git:unknown:未检测到",
      "wsl:unknown:未安装",
    ]);
    expect(summaries(arm64Laptop()).slice(6)).toEqual(["node:unknown:未检测到", "python:pass:v3.13.1", "git:pass:v?", "wsl:unknown:未安装"]);
    expect(group(laptop2021(), "wsl")).toMatchObject({ status: "pass", summary: "1 个发行版", rows: [{ path: "Ubuntu-22.04" }] });
  });

  it("software of a category outside the six is listed in no group", () => {
    const groups = softwareGroups(arm64Laptop());
    expect(groups.map((g) => [g.key, g.items.length])).toEqual([
      ["devTool", 1],
      ["common", 1],
    ]);
  });
});

describe("usage sentence", () => {
  it.each([
    // 15.8 GiB usable of 16 GB still counts as 16.
    [laptop2021(), "这台机器适合跑：日常办公与网页浏览、多任务与轻度创作、本地开发与脚本自动化、数据库与容器、主流 3A 游戏。"],
    // 7.9 GiB usable of 8 GB with a discrete card.
    [desktop2014(), "这台机器适合跑：日常办公与网页浏览、常见 Windows 桌面软件、视频剪辑与 GPU 加速。"],
    [arm64Laptop(), "这台机器适合跑：日常办公与网页浏览、多任务与轻度创作、本地开发与脚本自动化。"],
    [sampleScan(), "这台机器适合跑：日常办公与网页浏览、多任务与轻度创作、本地开发与脚本自动化、数据库与容器、主流 3A 游戏。"],
  ])("%#: %s", (scan, sentence) => {
    expect(usageHint(scan)).toBe(sentence);
  });

  it("web-server software counts only without database or container software; 15.4 GiB is below 16", () => {
    const scan = sampleScan();
    scan.memory.totalBytes = 15.4 * 1024 ** 3;
    scan.gpus = [];
    scan.runtime.node = scan.runtime.git = null;
    scan.runtime.software = [{ name: "nginx", version: null, path: null, category: "webServer", source: null, running: null, detail: null }];
    expect(usageHint(scan)).toBe("这台机器适合跑：日常办公与网页浏览、常见 Windows 桌面软件、本地 Web 服务。");
  });
});
