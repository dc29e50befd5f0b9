// Display text for report and live values. Every formatter answers the
// fallback ("未知" unless the caller gives another) for a missing value.

export const UNKNOWN = "未知";

const isFiniteNumber = (n: unknown): n is number => typeof n === "number" && Number.isFinite(n);

export function textOr(value: unknown, fallback = UNKNOWN): string {
  if (value === null || value === undefined) return fallback;
  const text = String(value).trim();
  return text === "" ? fallback : text;
}

export function stripZeros(text: string): string {
  if (!text.includes(".")) return text;
  return text.replace(/\.?0+$/, "");
}

// toFixed keeps the sign of a value that rounds to zero ("-0.0").
const fixed = (n: number, decimals: number) => stripZeros(n.toFixed(decimals)).replace(/^-0$/, "0");

const BYTE_UNITS = ["B", "KB", "MB", "GB", "TB", "PB"];

export function formatBytes(n: number | null | undefined, fallback = UNKNOWN): string {
  if (!isFiniteNumber(n)) return fallback;
  let value = Math.max(0, n);
  let unit = 0;
  while (value >= 1024 && unit < BYTE_UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const decimals = unit === 0 || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${fixed(value, decimals)} ${BYTE_UNITS[unit]}`;
}

export function formatRate(n: number | null | undefined, fallback = UNKNOWN): string {
  const bytes = formatBytes(n, fallback);
  return isFiniteNumber(n) ? `${bytes}/s` : bytes;
}

export function formatDuration(seconds: number | null | undefined, fallback = UNKNOWN): string {
  if (!isFiniteNumber(seconds) || seconds < 0) return fallback;
  const whole = Math.floor(seconds);
  const d = Math.floor(whole / 86400);
  const h = Math.floor((whole % 86400) / 3600);
  const m = Math.floor((whole % 3600) / 60);
  const s = whole % 60;
  if (d > 0) return `${d} 天 ${h} 小时`;
  if (h > 0) return `${h} 小时 ${m} 分`;
  if (m > 0) return `${m} 分 ${s} 秒`;
  return `${s} 秒`;
}

export function parseDate(text: string | null | undefined): Date | undefined {
  if (typeof text !== "string" || text.trim() === "") return undefined;
  const date = new Date(text.trim());
  return Number.isNaN(date.getTime()) ? undefined : date;
}

const two = (n: number) => String(n).padStart(2, "0");

function localDate(d: Date): string {
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

export function formatDate(text: string | null | undefined, fallback = UNKNOWN): string {
  const d = parseDate(text);
  return d ? localDate(d) : fallback;
}

export function formatDateTime(text: string | null | undefined, fallback = UNKNOWN): string {
  const d = parseDate(text);
  return d ? `${localDate(d)} ${two(d.getHours())}:${two(d.getMinutes())}` : fallback;
}

export function formatClock(ms: number | null | undefined): string {
  if (!isFiniteNumber(ms)) return UNKNOWN;
  const d = new Date(ms);
  if (Number.isNaN(d.getTime())) return UNKNOWN;
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

export function formatPercent(n: number | null | undefined, decimals = 0, fallback = UNKNOWN): string {
  if (!isFiniteNumber(n)) return fallback;
  return `${fixed(n, decimals)}%`;
}

export function formatFreq(mhz: number | null | undefined, fallback = UNKNOWN): string {
  if (!isFiniteNumber(mhz) || mhz <= 0) return fallback;
  if (mhz >= 1000) return `${fixed(mhz / 1000, 2)} GHz`;
  return `${Math.round(mhz)} MHz`;
}

export function formatCores(cores: number | null | undefined, threads: number | null | undefined): string {
  const c = isFiniteNumber(cores) ? cores : undefined;
  const t = isFiniteNumber(threads) ? threads : undefined;
  if (c === undefined && t === undefined) return UNKNOWN;
  if (c !== undefined && t !== undefined) return `${c} 核 ${t} 线程`;
  return c !== undefined ? `${c} 核` : `${t} 线程`;
}

export function clampPct(n: number | null | undefined): number {
  if (!isFiniteNumber(n)) return 0;
  return Math.min(100, Math.max(0, n));
}

export function yesNo(
  value: boolean | null | undefined,
  yes = "是",
  no = "否",
): { text: string; tone: "default" | "ok" | "fail" } {
  if (value === null || value === undefined) return { text: UNKNOWN, tone: "default" };
  return value ? { text: yes, tone: "ok" } : { text: no, tone: "fail" };
}

export function joinOrUnknown(parts: readonly (string | number | null | undefined)[]): string {
  const text = parts
    .filter((p) => p !== null && p !== undefined && p !== "")
    .join(" ")
    .trim();
  return text === "" ? UNKNOWN : text;
}
