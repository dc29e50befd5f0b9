// Demo data for the page in a plain browser, where there is no collector and
// no sampler. Loaded on demand, outside the desktop program only. Names of
// machines, people, networks and folders are placeholders.
import type { CompatItem, CompatResult, LiveSnapshot, ScanResult, SoftwareItem, StatusWord } from "./types";

const GiB = 1024 ** 3;
const MiB = 1024 ** 2;

// [id, name, measured value, requirement, detail]
const COMPAT_ROWS: readonly [string, string, string, string, string][] = [
  ["c.arch.cpu64", "64 位处理器", "64 位（x64）", "需要 64 位处理器（x64 / ARM64）", "处理器与系统均为 64 位"],
  ["c.cpu.model", "CPU 型号（Windows 11 支持列表）", "AMD Ryzen 9 7940HS", "Intel 第 8 代及以上 / AMD Zen 2（Ryzen 2000 系列）及以上", "按代际规则命中 Windows 11 官方支持范围"],
  ["c.cpu.cores", "物理核心数", "8 核 / 16 线程", "至少 2 个物理核心", "满足 Windows 11 最少核心要求"],
  ["c.cpu.clock", "处理器主频", "4000 MHz", "不低于 1 GHz", "满足 Windows 11 最低主频要求"],
  ["c.mem.size", "内存容量", "32 GB", "至少 4 GB（建议 8 GB 以上）", "满足 Windows 11 最低内存要求"],
  ["c.disk.space", "系统盘可用空间", "212 GB 可用 / 476 GB 总容量", "至少 64 GB 可用空间", "满足 Windows 11 安装与更新所需空间"],
  ["c.fw.uefi", "UEFI 固件", "UEFI", "需要 UEFI 引导模式", "当前为 UEFI 引导"],
  ["c.fw.secureboot", "安全启动（Secure Boot）", "已启用", "需要支持并已启用 Secure Boot", "安全启动已启用"],
  ["c.fw.tpm", "TPM 2.0", "TPM 2.0", "需要 TPM 2.0（可信平台模块）", "TPM 2.0 已启用"],
  ["c.gfx.dx12", "DirectX 12", "支持（特性级别 12_1）", "需要显卡支持 DirectX 12（特性级别 12_0 及以上）", "显卡驱动支持 DirectX 12"],
  ["c.gfx.wddm", "WDDM 2.0 驱动模型", "由 DirectX 12 推断（≥ WDDM 2.0）", "需要 WDDM 2.0 及以上显示驱动模型", "由 DirectX 12 特性级别推断满足 WDDM 2.0 及以上"],
  ["c.display.basic", "显示设备", "14 英寸 · 2560×1600", "对角线 ≥ 9 英寸，分辨率 ≥ 1280×720", "满足 Windows 11 显示要求"],
  ["c.cpu.sse42", "SSE4.2 / POPCNT 指令集", "支持", "需要支持 SSE4.2 与 POPCNT 指令集", "处理器支持 Windows 11 24H2 所需指令集"],
  ["c.disk.gpt", "系统盘分区表", "GPT", "建议使用 GPT 分区表", "系统盘为 GPT 分区表"],
  ["c.os.version", "操作系统版本", "Windows 11（26100）", "Windows 10 2004（19041）及以上", "系统版本满足升级条件"],
  ["gpu.driver", "显卡驱动", "32.0.15.7283", "需要已安装厂商显卡驱动（WDDM 2.0 及以上）", "驱动已正常安装，支持 DirectX 12 / WDDM 2.0+"],
  ["gpu.driverAge", "显卡驱动时效", "2026-06-12", "驱动发布日期不超过 18 个月", "驱动较新，未超过 18 个月"],
];

// [name, version, category, running, detail]
const SOFTWARE: readonly [string, string, string, boolean | null, string | null][] = [
  ["MySQL", "8.4.3", "database", true, "3306 端口"],
  ["Redis", "7.2.5", "database", false, "6379 端口"],
  ["SQLite", "3.46.0", "database", null, null],
  ["Docker Desktop", "4.38.0", "container", true, "引擎 27.5.1"],
  ["VMware Workstation", "17.6.2", "container", false, null],
  ["Nginx", "1.26.2", "webServer", false, "80 端口"],
  ["Go", "1.23.4", "language", null, null],
  ["Rust", "1.84.0", "language", null, null],
  ["Visual Studio Code", "1.96.4", "devTool", true, null],
  ["JetBrains IntelliJ IDEA", "2024.3.2", "devTool", false, null],
  ["Android SDK", "35.0.2", "devTool", null, "platform-tools + 2 个平台"],
  ["7-Zip", "24.09", "common", null, null],
  ["Google Chrome", "132.0.6834.110", "common", true, null],
];

/** Counts and verdict as the collector derives them from the items. */
function compatSummary(items: CompatItem[]): CompatResult {
  const count = (s: StatusWord) => items.filter((i) => i.status === s).length;
  const [passCount, warnCount, failCount, unknownCount] = (["pass", "warn", "fail", "unknown"] as const).map(count);
  const verdict = failCount > 0 ? "blocked" : warnCount > 0 ? "warn" : "ok";
  return { verdict, passCount, warnCount, failCount, unknownCount, items };
}

const tool = (name: string, version: string, path: string) => ({ name, version, path, source: "path" });

export function mockScan(): ScanResult {
  const items = COMPAT_ROWS.map(([id, name, actual, requirement, detail]): CompatItem => ({
    id,
    name,
    status: "pass",
    actual,
    requirement,
    reason: null,
    detail,
  }));
  const software = SOFTWARE.map(([name, version, category, running, detail]): SoftwareItem => ({
    name,
    version,
    path: null,
    category,
    source: "registry",
    running,
    detail,
  }));
  return {
    meta: {
      scanMs: 3120,
      generatedAt: new Date().toISOString(),
      isAdmin: false,
      elevationGains: ["CPU 温度 / 风扇转速", "硬盘 SMART 明细", "TPM 与 BitLocker 状态"],
      warnings: ["未以管理员运行：温度与 SMART 明细不可用"],
      collectorVersion: "1.1.0",
    },
    system: {
      caption: "Windows 11 专业工作站版",
      osName: "Microsoft Windows 11 专业工作站版",
      version: "10.0.26100",
      build: "26100",
      ubr: "3487",
      displayVersion: "24H2",
      arch: "x64",
      installDate: "2025-02-18T10:12:40+08:00",
      lastBoot: "2025-06-30T08:05:16+08:00",
      uptimeSec: 37482,
      activation: "已激活",
      activationType: "Retail",
      powerPlan: "平衡",
      fastStartup: true,
      bitLocker: "未加密",
      hyperV: false,
      manufacturer: "Contoso",
      model: "Contoso Book 14",
      serial: "DEMO-0000-0000",
      domain: "WORKGROUP",
      timeZone: "China Standard Time",
      hostname: "DEMO-PC",
      username: "demo",
      resolution: "2560x1600",
      refreshHz: 165,
    },
    motherboard: {
      vendor: "Contoso",
      model: "Contoso Book 14 Board",
      version: "1.0",
      serial: "DEMO-0000-0000",
      biosVendor: "Contoso",
      biosVersion: "1.08.0",
      biosDate: "2025-03-20T08:00:00+08:00",
      firmwareMode: "UEFI",
      secureBoot: true,
      tpmVersion: "2.0",
      tpmEnabled: true,
    },
    cpu: {
      brand: "AMD Ryzen 9 7940HS w/ Radeon 780M Graphics",
      vendor: "AMD",
      physicalCores: 8,
      logicalCores: 16,
      baseMhz: 4000,
      maxMhz: 5245,
      currentMhz: 4180,
      l2Bytes: 8 * MiB,
      l3Bytes: 16 * MiB,
      socket: "FP8",
      virtualization: true,
      instructions: ["SSE4.2", "AVX2", "AVX-512", "AES-NI", "FMA3"],
      arch: "x64",
      usagePct: 12.4,
    },
    memory: {
      totalBytes: 32 * GiB,
      availableBytes: 18.2 * GiB,
      usedBytes: 13.8 * GiB,
      usedPct: 43.1,
      modules: [
        {
          slot: "DIMM 0",
          manufacturer: "Micron",
          partNumber: "MT62F2G32D4DS-026",
          serial: "0x00000000",
          capacityBytes: 16 * GiB,
          ratedMhz: 6400,
          speedMhz: 5600,
          type: "LPDDR5",
          formFactor: "SODIMM",
          voltageMv: 1100,
        },
      ],
      dualChannelHint: true,
    },
    gpus: [
      {
        name: "NVIDIA GeForce RTX 4060 Laptop GPU",
        vendor: "NVIDIA",
        vramBytes: 8 * GiB,
        driverVersion: "32.0.15.7283",
        driverDate: "2026-06-12T08:00:00+08:00",
        discrete: true,
        status: "OK",
      },
      {
        name: "AMD Radeon 780M Graphics",
        vendor: "AMD",
        vramBytes: 512 * MiB,
        driverVersion: "31.0.24033.1003",
        driverDate: "2025-04-02T08:00:00+08:00",
        discrete: false,
        status: "OK",
      },
    ],
    displays: [{ name: "内置显示屏", manufacturer: "CSO", resolution: "2560x1600", refreshHz: 165, sizeInch: 14, primary: true }],
    disks: [
      {
        model: "Contoso NVMe SSD 1TB",
        vendor: "Contoso",
        serial: "DEMO0000",
        firmware: "1.0",
        interfaceType: "NVMe",
        mediaType: "SSD",
        totalBytes: 1e12,
        health: "healthy",
        healthPct: 97,
        temperatureC: null,
        powerOnHours: 4218,
        powerCycles: 1180,
        volumes: [
          { drive: "C:", label: "系统", fs: "NTFS", totalBytes: 476 * GiB, freeBytes: 212 * GiB },
          { drive: "D:", label: "资料", fs: "NTFS", totalBytes: 455 * GiB, freeBytes: 268 * GiB },
        ],
      },
    ],
    network: {
      adapters: [
        {
          name: "WLAN",
          type: "WLAN",
          mac: "00:00:5E:00:53:01",
          ipv4: "192.168.1.23",
          ipv6: "fe80::1c2b:3d4e:5f60:7182",
          gateway: "192.168.1.1",
          dns: ["192.168.1.1", "223.5.5.5"],
          speedMbps: 1200,
          connected: true,
          ssid: "Demo-WiFi",
          signalPct: 87,
        },
      ],
      internet: true,
      latencyMs: 24,
      dnsOk: true,
    },
    runtime: {
      dotnetFramework: [
        { version: "4.8.1", release: 533320, installed: true },
        { version: "4.8", release: 528040, installed: true },
        { version: "3.5", release: 0, installed: false },
      ],
      dotnetRuntimes: [
        { name: "Microsoft.NETCore.App", version: "8.0.12" },
        { name: "Microsoft.WindowsDesktop.App", version: "8.0.12" },
        { name: "Microsoft.NETCore.App", version: "10.0.1" },
      ],
      vcpp: [
        { year: "2015-2022", arch: "x64", version: "14.42.34433" },
        { year: "2015-2022", arch: "x86", version: "14.42.34433" },
        { year: "2013", arch: "x64", version: "12.0.40664" },
      ],
      directx: { version: "12", major: 12, d3d12: true, wddm: "3.1", featureLevel: "12_1" },
      webview2: { installed: true, version: "132.0.2957.140" },
      java: [tool("Java", "21.0.5", "C:\\Program Files\\Java\\jdk-21\\bin\\java.exe")],
      node: tool("Node.js", "22.13.1", "C:\\Program Files\\nodejs\\node.exe"),
      python: tool("Python", "3.12.8", "C:\\Users\\demo\\AppData\\Local\\Programs\\Python\\Python312\\python.exe"),
      git: tool("Git", "2.47.1", "C:\\Program Files\\Git\\cmd\\git.exe"),
      wsl: { installed: true, version: "2.6.1", distros: ["Ubuntu-24.04"] },
      powershellVersion: "5.1.26100.6584",
      software,
    },
    security: {
      defenderRealtime: true,
      antivirus: ["Microsoft Defender"],
      firewall: "已开启（域/专用/公用）",
      secureBoot: true,
      tpm: "2.0",
      uac: "已开启",
    },
    compat: compatSummary(items),
    score: {
      total: 87,
      level: "good",
      parts: [
        { key: "cpu", label: "处理器", score: 92, weight: 0.25, note: "8 核 16 线程 · AMD Ryzen 9 · 基准 4000 MHz" },
        { key: "memory", label: "内存", score: 88, weight: 0.2, note: "32 GB LPDDR5 · 已用 43.1% · 双通道" },
        { key: "storage", label: "存储", score: 90, weight: 0.25, note: "NVMe SSD · 状态 健康 · 系统盘剩余 45%" },
        { key: "gpu", label: "显卡", score: 84, weight: 0.15, note: "NVIDIA GeForce RTX 4060 Laptop GPU · 独立显卡" },
        { key: "system", label: "系统状态", score: 74, weight: 0.15, note: "激活 已激活 · 安全启动 已开启 · 系统盘剩余 212 GB · 已运行 10 小时" },
      ],
    },
  };
}

// The sample counter lives for the whole page load; the first sample uses 1.
let k = 0;

const wave = (base: number, amplitude: number, period: number) => base + amplitude * Math.abs(Math.sin(k / period));
const round1 = (n: number) => Math.round(n * 10) / 10;

export function mockLive(): LiveSnapshot {
  k += 1;
  return {
    ts: Date.now(),
    cpuUsage: round1(wave(11, 26, 4.2)),
    cpuPerCore: Array.from({ length: 16 }, (_, j) => round1(wave(6 + 3 * (j % 4), 22, 3 + (j % 5)))),
    cpuFreqMhz: Math.round(wave(3900, 700, 5)),
    memUsedBytes: (13.8 + 0.6 * Math.sin(k / 7)) * GiB,
    memTotalBytes: 32 * GiB,
    swapUsedBytes: 1.2 * GiB,
    swapTotalBytes: 8 * GiB,
    netRxBps: Math.round(wave(180000, 900000, 2.5)),
    netTxBps: Math.round(wave(40000, 220000, 3.1)),
    diskReadBps: Math.round(wave(2400000, 18000000, 4.4)),
    diskWriteBps: Math.round(wave(900000, 6500000, 3.7)),
    uptimeSec: 37482 + k,
  };
}
