// Words and tones for the status and verdict values of the report. A word
// outside these maps is treated as `unknown`.
import type { StatusWord, VerdictWord } from "../types";

export type InfoTone = "default" | "accent" | "ok" | "warn" | "fail";
export type TagTone = "rose" | "ok" | "warn" | "fail" | "muted" | "outline";
export type BarTone = "default" | "ok" | "warn" | "fail" | "muted" | "high" | "good" | "mid" | "low";

export const statusLabels: Readonly<Record<StatusWord, string>> = {
  pass: "通过",
  warn: "注意",
  fail: "不通过",
  unknown: "未知",
};

export const badgeClasses: Readonly<Record<StatusWord, string>> = {
  pass: "ok",
  warn: "warn",
  fail: "fail",
  unknown: "unknown",
};

export const verdictLabels: Readonly<Record<VerdictWord, string>> = {
  ok: "可以升级",
  warn: "有风险项",
  blocked: "不满足",
};

const own = (map: object, key: unknown): key is string =>
  typeof key === "string" && Object.prototype.hasOwnProperty.call(map, key);

export function statusWord(value: unknown): StatusWord {
  return own(statusLabels, value) ? (value as StatusWord) : "unknown";
}

export function verdictWord(value: unknown): VerdictWord | undefined {
  return own(verdictLabels, value) ? (value as VerdictWord) : undefined;
}
