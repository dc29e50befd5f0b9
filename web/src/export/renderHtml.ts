// The report as one self-contained HTML page: an inline style sheet and
// nothing else to fetch. Every text that comes from the report or the about
// record passes through escapeHtml; fixed texts and formatter output (digits
// and units only) enter as they are.
import type { AppInfo, DiskInfo, ScanResult } from "../types";
import {
  UNKNOWN,
  formatBytes,
  formatCores,
  formatDate,
  formatDateTime,
  formatDuration,
  formatFreq,
  formatPercent,
} from "../lib/formatters";
import { badgeClasses, statusLabels, statusWord, verdictLabels, verdictWord } from "../lib/labels";
import { scoreLevel } from "../lib/score";
import { FALLBACK_VERSION, FIGURE_NAME, MAKER_NAME, PRODUCT_NAME, homepageHost } from "../settings";
import { reportStyle } from "./reportStyle";

const DASH = "—";

export const reportCredit = `制作 ${MAKER_NAME} · ${homepageHost} ｜ 主题形象 ${FIGURE_NAME}`;

export function escapeHtml(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value)
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

const blank = (value: unknown) => value === null || value === undefined || value === "";

export function cellOr(value: unknown, fallback = UNKNOWN): string {
  return blank(value) ? fallback : escapeHtml(value);
}

export function yesNoText(value: boolean | null | undefined): string {
  if (value === null || value === undefined) return UNKNOWN;
  return value ? "是" : "否";
}

// Line breaking inside the tables. A cell of at most SHORT_CELL characters (an address, "WLAN",
// a status word, a figure with its unit) never breaks; in longer text these pieces stay whole,
// and so does a token of at most WHOLE_TOKEN characters without spaces (a network name such as
// "TP-LINK_5G_8E22", an adapter or model code), its hyphens and underscores included, while the
// rest wraps, longer tokens anywhere, so a table always fits its card.
const SHORT_CELL = 12;
const WHOLE_TOKEN = 16;
const KEEP_WHOLE = new RegExp(
  [
    String.raw`(?<![\d.])\d{1,3}(?:\.\d{1,3}){3}(?![\d.])`, // IPv4 addresses
    String.raw`\d{4}-\d{2}-\d{2}(?: \d{2}:\d{2}(?::\d{2})?)?`, // dates, with their time
    String.raw`\d+(?:[.,]\d+)*\s?(?:[KMGTP]?B|[KMG]?Hz|[KMG]?bps|ms|%|英寸|核|线程|位|天|小时|分|秒)(?![A-Za-z])`, // figures with units
  ].join("|"),
  "g",
);
// A run of two or more characters that are neither spaces nor Chinese characters or punctuation
// (between which Chinese text breaks anyway).
const TOKEN = String.raw`[^\s\u2e80-\u9fff\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef]{2,}`;
const PIECE = new RegExp(`${KEEP_WHOLE.source}|(${TOKEN})`, "g");

/** The text that markup shows: tags dropped, each character reference one character. */
const shownLength = (markup: string) => [...markup.replace(/<[^>]*>/g, "").replace(/&[#\w]+;/g, "&")].length;

const whole = (markup: string) => `<span class="whole">${markup}</span>`;

/** Text without tags, its short pieces and tokens kept whole; a longer token keeps its pieces. */
const keepPiecesWhole = (text: string) =>
  text.replace(PIECE, (piece, token?: string) =>
    token === undefined || shownLength(token) <= WHOLE_TOKEN ? whole(piece) : token.replace(KEEP_WHOLE, whole),
  );

/** A data cell holding `markup`, kept whole when short, its short pieces kept whole otherwise. */
function td(markup: string, cls?: string): string {
  if (shownLength(markup) <= SHORT_CELL) return `<td class="${cls ? `${cls} whole` : "whole"}">${markup}</td>`;
  // Only the text between tags: split with the tags captured, they stand at the odd places.
  const kept = markup
    .split(/(<[^>]*>)/)
    .map((part, i) => (i % 2 ? part : keepPiecesWhole(part)))
    .join("");
  return cls ? `<td class="${cls}">${kept}</td>` : `<td>${kept}</td>`;
}

export function htmlRow(key: string, valueMarkup: string): string {
  return `<tr><th>${escapeHtml(key)}</th>${td(valueMarkup)}</tr>`;
}

export function htmlTable(headers: readonly string[], rows: readonly string[], extraClass?: string): string {
  const cls = extraClass ? `tbl ${escapeHtml(extraClass)}` : "tbl";
  const head = headers.map((h) => `<th>${escapeHtml(h)}</th>`).join("");
  return `<table class="${cls}"><thead><tr>${head}</tr></thead><tbody>${rows.join("")}</tbody></table>`;
}

export function htmlBadge(status: unknown): string {
  const word = statusWord(status);
  return `<span class="badge badge--${badgeClasses[word]}">${statusLabels[word]}</span>`;
}

// ---- small pieces -------------------------------------------------------

const tr = (cells: readonly string[], cls?: string) => (cls ? `<tr class="${cls}">${cells.join("")}</tr>` : `<tr>${cells.join("")}</tr>`);
const section = (title: string, body: string) => `<section class="card"><h2>${title}</h2>${body}</section>`;
const subtleLine = (text: string) => `<p class="subtle">${text}</p>`;
const keyValueTable = (rows: readonly [string, string][], keyHeader = "项目") => htmlTable([keyHeader, "值"], rows.map(([k, v]) => htmlRow(k, v)));

const isNumber = (n: unknown): n is number => typeof n === "number" && Number.isFinite(n);
const list = <T>(value: readonly T[] | null | undefined): readonly T[] => (Array.isArray(value) ? value : []);

/** The non-empty values, each escaped, joined by `sep`; `fallback` when none is left. */
function joined(values: readonly unknown[], sep: string, fallback = UNKNOWN): string {
  const parts = values.filter((v) => !blank(v)).map(escapeHtml);
  return parts.length ? parts.join(sep) : fallback;
}

/** A number with its unit; "未知" for a missing value or 0. */
function withUnit(value: number | null | undefined, unit: string): string {
  return isNumber(value) && value !== 0 ? `${escapeHtml(value)}${unit}` : UNKNOWN;
}

function stateText(value: boolean | null | undefined, yes: string, no: string): string {
  if (value === null || value === undefined) return UNKNOWN;
  return value ? yes : no;
}

const verdictLabel = (verdict: unknown) => {
  const word = verdictWord(verdict);
  return word ? verdictLabels[word] : UNKNOWN;
};

// ---- sections -----------------------------------------------------------

function scoreSection(scan: ScanResult): string {
  const score = scan.score;
  const line =
    `<div class="score-line"><span class="score-num">${cellOr(score?.total)}<small>/ 100</small></span>` +
    `<span class="score-level">${scoreLevel(score?.total).label}</span>` +
    `<span class="subtle">系统状态：${verdictLabel(scan.compat?.verdict)}</span></div>`;
  const rows = list(score?.parts).map((p) =>
    tr([
      `<th>${escapeHtml(p.label)}</th>`,
      td(cellOr(p.score), "num"),
      td(isNumber(p.weight) ? `${Math.round(p.weight * 100)}%` : UNKNOWN, "num subtle"),
      td(cellOr(p.note, DASH)),
    ]),
  );
  return section("综合评分", line + htmlTable(["维度", "得分", "权重", "依据"], rows));
}

function systemSection(scan: ScanResult): string {
  const s = scan.system ?? ({} as Partial<ScanResult["system"]>);
  let version = cellOr(s.version);
  if (!blank(s.ubr)) version += ` (UBR ${escapeHtml(s.ubr)})`;
  if (!blank(s.displayVersion)) version += ` · ${escapeHtml(s.displayVersion)}`;
  return section(
    "系统",
    keyValueTable([
      ["操作系统", cellOr(s.caption)],
      ["版本", version],
      ["架构", cellOr(s.arch)],
      ["激活状态", cellOr(s.activation)],
      ["计算机名", cellOr(s.hostname)],
      ["当前用户", cellOr(s.username)],
      ["运行时长", formatDuration(s.uptimeSec)],
      ["分辨率", cellOr(s.resolution)],
      ["刷新率", withUnit(s.refreshHz, " Hz")],
      ["整机型号", joined([s.manufacturer, s.model], " ")],
      ["安装日期", formatDate(s.installDate)],
      ["上次启动", formatDateTime(s.lastBoot)],
      ["时区", cellOr(s.timeZone)],
    ]),
  );
}

function motherboardSection(scan: ScanResult): string {
  const m = scan.motherboard ?? ({} as Partial<ScanResult["motherboard"]>);
  const tpm = blank(m.tpmVersion) ? UNKNOWN : `${escapeHtml(m.tpmVersion)}${m.tpmEnabled === true ? "（已启用）" : "（已停用）"}`;
  return section(
    "主板与固件",
    keyValueTable([
      ["主板", joined([m.vendor, m.model], " ")],
      ["版本", cellOr(m.version)],
      ["BIOS", joined([m.biosVendor, m.biosVersion], " ")],
      ["BIOS 日期", formatDate(m.biosDate)],
      ["固件类型", cellOr(m.firmwareMode)],
      ["安全启动", yesNoText(m.secureBoot)],
      ["TPM", tpm],
      ["整机序列号", `<span class="mono">${cellOr(m.serial)}</span>`],
    ]),
  );
}

function securitySection(scan: ScanResult): string {
  const s = scan.security ?? ({} as Partial<ScanResult["security"]>);
  return section(
    "安全",
    keyValueTable([
      ["实时保护", stateText(s.defenderRealtime, "已开启", "已关闭")],
      ["第三方杀软", joined(list(s.antivirus), "、", "未检测到")],
      ["防火墙", cellOr(s.firewall)],
      ["用户账户控制", cellOr(s.uac)],
      ["安全启动", yesNoText(s.secureBoot)],
      ["TPM", cellOr(s.tpm)],
    ]),
  );
}

function cpuSection(scan: ScanResult): string {
  const c = scan.cpu ?? ({} as Partial<ScanResult["cpu"]>);
  return section(
    "处理器",
    keyValueTable([
      ["型号", cellOr(c.brand)],
      ["核心/线程", formatCores(c.physicalCores, c.logicalCores)],
      ["基准频率", formatFreq(c.baseMhz)],
      ["最高频率", formatFreq(c.maxMhz)],
      ["插槽", cellOr(c.socket)],
      ["虚拟化", stateText(c.virtualization, "支持", "未开启")],
      ["缓存", `L2 ${formatBytes(c.l2Bytes)} · L3 ${formatBytes(c.l3Bytes)}`],
      ["指令集", joined(list(c.instructions), " / ", "未检测到")],
    ]),
  );
}

function memorySection(scan: ScanResult): string {
  const m = scan.memory ?? ({} as Partial<ScanResult["memory"]>);
  const line =
    `<div class="score-line"><span class="score-num" style="font-size:30px">${formatBytes(m.usedBytes)}` +
    `<small>/ ${formatBytes(m.totalBytes)}</small></span>` +
    `<span class="score-level">${formatPercent(m.usedPct, 1)}</span>` +
    `<span class="subtle">${m.dualChannelHint === true ? "双通道" : "通道未知"} · 可用 ${formatBytes(m.availableBytes)}</span></div>`;
  const modules = list(m.modules);
  if (!modules.length) return section("内存", line + subtleLine("未检测到内存条明细。"));
  const rows = modules.map((mod, i) => {
    const speed = isNumber(mod.speedMhz) && mod.speedMhz !== 0 ? `${mod.speedMhz} MHz` : null;
    return tr([
      td(blank(mod.slot) ? `内存条 ${i + 1}` : escapeHtml(mod.slot)),
      td(formatBytes(mod.capacityBytes)),
      td(joined([mod.type, speed, mod.manufacturer, mod.partNumber], " · ", DASH)),
    ]);
  });
  return section("内存", line + htmlTable(["插槽", "容量", "详情"], rows));
}

function graphicsSection(scan: ScanResult): string {
  const gpus = list(scan.gpus);
  const displays = list(scan.displays);
  const gpuPart = gpus.length
    ? htmlTable(
        ["显卡", "显存", "驱动版本", "类型"],
        gpus.map((g) =>
          tr([
            td(escapeHtml(g.name)),
            td(formatBytes(g.vramBytes)),
            td(cellOr(g.driverVersion)),
            td(stateText(g.discrete, "独立显卡", "集成显卡")),
          ]),
        ),
      )
    : subtleLine("未检测到显卡。");
  const displayPart = displays.length
    ? htmlTable(
        ["显示器", "厂商", "分辨率", "刷新率", "尺寸", "主屏"],
        displays.map((d) =>
          tr([
            td(cellOr(d.name)),
            td(cellOr(d.manufacturer)),
            td(cellOr(d.resolution)),
            td(withUnit(d.refreshHz, " Hz")),
            td(withUnit(d.sizeInch, " 英寸")),
            td(d.primary === true ? "是" : "否"),
          ]),
        ),
      )
    : subtleLine("未检测到显示器信息。");
  return section("显卡与显示", gpuPart + displayPart);
}

function diskRows(disk: DiskInfo): string[] {
  const volumes = list(disk.volumes);
  const title = escapeHtml(disk.model) + (blank(disk.mediaType) ? "" : ` · ${escapeHtml(disk.mediaType)}`);
  const shared = [
    td(cellOr(disk.interfaceType)),
    td(formatBytes(disk.totalBytes)),
    td(isNumber(disk.healthPct) ? `${escapeHtml(disk.healthPct)}%` : DASH),
  ];
  const slots = volumes.length
    ? volumes.map((v) => `${escapeHtml(v.drive)} ${formatBytes(v.freeBytes)} 可用 / ${formatBytes(v.totalBytes)}`)
    : [DASH];
  return slots.map((last, i) => tr([td(i === 0 ? title : ""), ...shared, td(last)]));
}

function diskSection(scan: ScanResult): string {
  const disks = list(scan.disks);
  const body = disks.length
    ? htmlTable(["型号", "接口", "容量", "健康度", "分区"], disks.flatMap(diskRows))
    : subtleLine("未检测到硬盘。");
  return section("硬盘", body);
}

function networkSection(scan: ScanResult): string {
  const adapters = list(scan.network?.adapters);
  const body = adapters.length
    ? htmlTable(
        ["适配器", "类型", "IPv4", "速率", "Wi-Fi", "状态"],
        adapters.map((a) =>
          tr([
            td(escapeHtml(a.name)),
            td(cellOr(a.type)),
            td(cellOr(a.ipv4)),
            td(withUnit(a.speedMbps, " Mbps")),
            td(cellOr(a.ssid, DASH)),
            td(a.connected === true ? "已连接" : "未连接"),
          ]),
        ),
      )
    : subtleLine("未检测到网络适配器。");
  return section("网络", body);
}

function runtimeSection(scan: ScanResult): string {
  const r = scan.runtime ?? ({} as Partial<ScanResult["runtime"]>);
  const row = (name: string, version: string, state: string, note: string, noteClass?: string) =>
    tr([td(name), td(version), td(state), td(note, noteClass)]);
  const installed = (v: boolean | null | undefined) => stateText(v, "已安装", "未安装");
  const rows: string[] = [];
  for (const f of list(r.dotnetFramework)) rows.push(row(".NET Framework", escapeHtml(f.version), f.installed === true ? "已安装" : "未安装", DASH));
  for (const d of list(r.dotnetRuntimes)) rows.push(row(escapeHtml(d.name), escapeHtml(d.version), "已安装", DASH));
  for (const v of list(r.vcpp)) rows.push(row(`VC++ ${escapeHtml(v.year)} (${escapeHtml(v.arch)})`, escapeHtml(v.version), "已安装", DASH));
  const dx = r.directx;
  rows.push(row("DirectX", cellOr(dx?.version), dx?.d3d12 === true ? "D3D12 可用" : UNKNOWN, `WDDM ${cellOr(dx?.wddm)}`));
  rows.push(row("WebView2", cellOr(r.webview2?.version), installed(r.webview2?.installed), DASH));
  const tools = [...list(r.java), r.node, r.python, r.git].filter((t) => t !== null && t !== undefined);
  for (const t of tools) rows.push(row(escapeHtml(t.name), cellOr(t.version), "已安装", cellOr(t.path, DASH), "mono"));
  rows.push(row("WSL", cellOr(r.wsl?.version), installed(r.wsl?.installed), joined(list(r.wsl?.distros), "、", DASH)));
  return section("运行环境", htmlTable(["组件", "版本", "状态", "路径 / 说明"], rows));
}

function compatSection(scan: ScanResult): string {
  const c = scan.compat ?? ({} as Partial<ScanResult["compat"]>);
  const count = (n: number | null | undefined) => escapeHtml(n ?? 0);
  const head =
    `<div class="verdict"><strong>${verdictLabel(c.verdict)}</strong><div class="counts">` +
    `<span>通过 ${count(c.passCount)}</span><span>风险 ${count(c.warnCount)}</span>` +
    `<span>不满足 ${count(c.failCount)}</span><span>未知 ${count(c.unknownCount)}</span></div></div>`;
  const rows = list(c.items).map((item) =>
    tr(
      [td(escapeHtml(item.name)), td(htmlBadge(item.status)), td(cellOr(item.actual)), td(cellOr(item.requirement)), td(cellOr(item.reason, DASH))],
      `status-${badgeClasses[statusWord(item.status)]}`,
    ),
  );
  return section("兼容性", head + htmlTable(["检测项", "结论", "实测值", "要求", "说明"], rows));
}

function snapshotSection(scan: ScanResult): string {
  const m = scan.memory ?? ({} as Partial<ScanResult["memory"]>);
  const n = scan.network;
  let net = UNKNOWN;
  if (n?.internet === false) net = "未联网";
  else if (n?.internet === true) net = `已联网 · 延迟 ${isNumber(n.latencyMs) ? `${escapeHtml(n.latencyMs)} ms` : UNKNOWN}`;
  const disks = list(scan.disks);
  const health = disks.length ? disks.map((d) => `${escapeHtml(d.model)}：${escapeHtml(d.health)}`).join("；") : "未检测到";
  const table = keyValueTable([
    ["CPU 占用", formatPercent(scan.cpu?.usagePct, 1)],
    ["当前频率", formatFreq(scan.cpu?.currentMhz)],
    ["内存使用", `${formatBytes(m.usedBytes)} / ${formatBytes(m.totalBytes)}（${formatPercent(m.usedPct, 1)}）`],
    ["网络", net],
    ["磁盘健康", health],
  ], "指标");
  const note = `<p class="subtle" style="margin:12px 0 0;font-size:12px">实时曲线只在程序内展示，报告只保留采集瞬间的数值。</p>`;
  return section("监控（采集时快照）", table + note);
}

const SECTIONS = [
  scoreSection,
  systemSection,
  motherboardSection,
  securitySection,
  cpuSection,
  memorySection,
  graphicsSection,
  diskSection,
  networkSection,
  runtimeSection,
  compatSection,
  snapshotSection,
];

export function renderHtmlReport(scan: ScanResult, info: AppInfo | null | undefined): string {
  const name = escapeHtml(blank(info?.name) ? PRODUCT_NAME : info?.name);
  const version = escapeHtml(blank(info?.version) ? FALLBACK_VERSION : info?.version);
  const meta = scan.meta ?? ({} as Partial<ScanResult["meta"]>);
  const seconds = isNumber(meta.scanMs) ? (meta.scanMs / 1000).toFixed(1) : UNKNOWN;
  const header =
    `<header class="head"><h1>${name} · 检测报告</h1><div class="meta">` +
    `<div>生成时间：${formatDateTime(meta.generatedAt)}</div>` +
    `<div>采集耗时：${seconds} 秒 · ${meta.isAdmin === true ? "管理员权限" : "普通权限"}</div>` +
    `<div>采集器 ${cellOr(meta.collectorVersion)} · 程序 v${version}</div></div></header>`;
  const footer =
    `<footer class="foot"><span class="hand">${reportCredit}</span>` +
    `<span>${name} v${version} · ${formatDate(meta.generatedAt)}</span></footer>`;
  return (
    "<!doctype html>\n" +
    '<html lang="zh-CN"><head><meta charset="utf-8">' +
    '<meta name="viewport" content="width=device-width, initial-scale=1">' +
    `<title>${name} · 检测报告</title><style>${reportStyle}</style></head>` +
    `<body><div class="page">${header}${SECTIONS.map((s) => s(scan)).join("")}${footer}</div></body></html>\n`
  );
}
