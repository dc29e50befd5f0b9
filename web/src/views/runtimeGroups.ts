// What the runtime tab derives from the report's raw runtime facts: the ten
// group statuses, the software groups and the usage sentence.
import { display, hand } from "../lib/faces";
import type { ScanResult, SoftwareItem, StatusWord, ToolInfo } from "../types";

export interface RuntimeRow {
  name: string;
  version: string | null;
  path: string | null;
  status: StatusWord;
}

export interface RuntimeGroup {
  key: "netfx" | "dotnet" | "vcpp" | "directx" | "webview2" | "java" | "node" | "python" | "git" | "wsl";
  title: string;
  summary: string;
  status: StatusWord;
  rows: RuntimeRow[];
}

export interface SoftwareGroup {
  key: string;
  title: string;
  items: SoftwareItem[];
}

export const softwareCategories: readonly { key: string; title: string }[] = [
  { key: "database", title: display("数据库") },
  { key: "container", title: display("容器与虚拟化") },
  { key: "webServer", title: display("Web 服务") },
  { key: "language", title: display("开发语言") },
  { key: "devTool", title: display("开发工具") },
  { key: "common", title: display("常用软件") },
];

const blank = (text: string | null | undefined) => text === null || text === undefined || text.trim() === "";
const list = <T>(value: T[] | null | undefined): T[] => (Array.isArray(value) ? value : []);

export function versionAtLeast(version: string | null | undefined, target: readonly number[]): boolean {
  if (version === null || version === undefined || version === "") return false;
  const parts = version
    .split(/[^0-9]+/)
    .filter((p) => p !== "")
    .map((p) => parseInt(p, 10));
  for (let i = 0; i < target.length; i++) {
    const have = parts[i] ?? 0;
    if (have > target[i]) return true;
    if (have < target[i]) return false;
  }
  return true;
}

const QUOTES = `"'\u201c\u201d`;
const quoteRun = new RegExp(`^[${QUOTES}]+|[${QUOTES}]+$`, "g");

export function trimQuotes(text: string | null | undefined): string {
  if (text === null || text === undefined || text === "") return "";
  return text.trim().replace(quoteRun, "").trim();
}

const splitVersion = (v: string) => v.split(".").map((p) => parseInt(p, 10) || 0);

function netfxGroup(scan: ScanResult): RuntimeGroup {
  const installed = list(scan.runtime?.dotnetFramework).filter((f) => f.installed === true);
  const title = ".NET Framework";
  if (installed.length === 0) {
    return { key: "netfx", title, summary: "缺失", status: "fail", rows: [{ name: ".NET Framework 4.x", version: null, path: "未安装", status: "fail" }] };
  }
  // Among equal versions the later entry wins.
  const best = installed.reduce((acc, f) => (versionAtLeast(f.version, splitVersion(acc)) ? f.version : acc), "0");
  const at48 = (v: string) => (versionAtLeast(v, [4, 8]) ? "pass" : "warn");
  return {
    key: "netfx",
    title,
    summary: installed.length === 1 ? `v${installed[0].version}` : `${installed.length} 个版本`,
    status: at48(best),
    rows: installed.map((f) => ({
      name: ".NET Framework",
      version: f.version,
      path: f.release !== null && f.release !== undefined && f.release !== 0 ? `Release ${f.release}` : null,
      status: at48(f.version),
    })),
  };
}

function toolGroup(key: "node" | "python" | "git", title: string, tool: ToolInfo | null | undefined): RuntimeGroup {
  if (!tool) return { key, title, summary: "未检测到", status: "unknown", rows: [{ name: title, version: null, path: "未检测到", status: "unknown" }] };
  return {
    key,
    title,
    summary: `v${tool.version ?? "?"}`,
    status: "pass",
    rows: [{ name: tool.name, version: tool.version, path: tool.path, status: "pass" }],
  };
}

export function runtimeGroups(scan: ScanResult): RuntimeGroup[] {
  const rt = scan.runtime;
  const runtimes = list(rt?.dotnetRuntimes);
  const vcpp = list(rt?.vcpp);
  const java = list(rt?.java);
  const dx = rt?.directx ?? { version: null, major: null, d3d12: null, wddm: null, featureLevel: null };
  const wv = rt?.webview2 ?? { installed: null, version: null };
  const wsl = rt?.wsl ?? { installed: null, version: null, distros: [] };

  const dxStatus: StatusWord =
    dx.d3d12 == null && dx.major == null ? "unknown" : dx.d3d12 === false ? "fail" : (dx.major ?? 0) >= 12 ? "pass" : "warn";
  const dxPath = [dx.d3d12 === true ? "D3D12 可用" : "", !blank(dx.wddm) ? `WDDM ${dx.wddm}` : ""].filter(Boolean).join(" · ");
  const wvStatus: StatusWord = wv.installed == null ? "unknown" : wv.installed ? "pass" : "fail";
  const wslStatus: StatusWord = wsl.installed === true ? "pass" : "unknown";
  const distros = list(wsl.distros);

  return [
    netfxGroup(scan),
    {
      key: "dotnet",
      title: display(".NET 运行时"),
      summary: runtimes.length ? `${runtimes.length} 个运行时` : "未检测到",
      status: runtimes.length ? "pass" : "unknown",
      rows: runtimes.length
        ? runtimes.map((r) => ({ name: r.name, version: r.version, path: "dotnet runtime", status: "pass" as const }))
        : [{ name: ".NET 运行时", version: null, path: "未检测到", status: "unknown" }],
    },
    {
      key: "vcpp",
      title: display("VC++ 运行库"),
      summary: vcpp.length ? `${vcpp.length} 个版本` : "缺失",
      status: vcpp.length ? "pass" : "fail",
      rows: vcpp.length
        ? vcpp.map((v) => ({ name: `Visual C++ ${v.year}`, version: v.version, path: v.arch, status: "pass" as const }))
        : [{ name: "Visual C++ 运行库", version: null, path: "未安装", status: "fail" }],
    },
    {
      key: "directx",
      title: "DirectX",
      summary: blank(dx.version) ? "未知" : `v${dx.version}`,
      status: dxStatus,
      rows: [{ name: "DirectX 运行库", version: dx.version, path: dxPath || "未提供", status: dxStatus }],
    },
    {
      key: "webview2",
      title: "WebView2",
      summary: wvStatus === "pass" ? "已安装" : wvStatus === "fail" ? "缺失" : "未知",
      status: wvStatus,
      rows: [{ name: "Microsoft Edge WebView2", version: wv.version, path: wvStatus === "pass" ? "已安装" : "未检测到", status: wvStatus }],
    },
    {
      key: "java",
      title: display("Java 运行时"),
      summary: java.length ? `${java.length} 个` : "未检测到",
      status: java.length ? "pass" : "unknown",
      rows: java.length
        ? java.map((j) => ({ name: j.name, version: j.version, path: j.path, status: "pass" as const }))
        : [{ name: "Java", version: null, path: "未检测到", status: "unknown" }],
    },
    toolGroup("node", "Node.js", rt?.node),
    toolGroup("python", "Python", rt?.python),
    toolGroup("git", "Git", rt?.git),
    {
      key: "wsl",
      title: "WSL",
      summary: wslStatus === "pass" ? `${distros.length} 个发行版` : "未安装",
      status: wslStatus,
      rows: [
        {
          name: "Windows Subsystem for Linux",
          version: wsl.version,
          path: distros.length ? distros.join(" / ") : "未安装发行版",
          status: wslStatus,
        },
      ],
    },
  ];
}

export function softwareGroups(scan: ScanResult): SoftwareGroup[] {
  const software = list(scan.runtime?.software);
  return softwareCategories
    .map((c) => ({ key: c.key, title: c.title, items: software.filter((s) => s.category === c.key) }))
    .filter((g) => g.items.length > 0);
}

/** Rounds to a whole number, halves to the even neighbour. */
export function roundHalfEven(n: number): number {
  const floor = Math.floor(n);
  const diff = n - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  return floor % 2 === 0 ? floor : floor + 1;
}

export function usageHint(scan: ScanResult): string {
  // Windows reports the memory it can use (a 16 GB machine shows 15.8 GiB),
  // so the size is rounded to whole GiB before it is compared.
  const gib = roundHalfEven((scan.memory?.totalBytes ?? 0) / 1024 ** 3);
  const discrete = list(scan.gpus).some((g) => g.discrete === true);
  const rt = scan.runtime;
  const devTools = Boolean(rt?.node || rt?.python || rt?.git);
  const netfx = list(rt?.dotnetFramework).some((f) => f.installed === true);
  const webview2 = rt?.webview2?.installed === true;
  const has = (category: string) => list(rt?.software).some((s) => s.category === category);

  const uses = [hand("日常办公与网页浏览")];
  if (gib >= 16) uses.push(hand("多任务与轻度创作"));
  if (devTools) uses.push(hand("本地开发与脚本自动化"));
  else if (netfx || webview2) uses.push(hand("常见 Windows 桌面软件"));
  if (has("database") || has("container")) uses.push(hand("数据库与容器"));
  else if (has("webServer")) uses.push(hand("本地 Web 服务"));
  if (discrete && gib >= 16) uses.push(hand("主流 3A 游戏"));
  if (discrete && gib >= 8) uses.push(hand("视频剪辑与 GPU 加速"));
  return `${hand("这台机器适合跑：")}${uses.slice(0, 5).join(hand("、"))}${hand("。")}`;
}
