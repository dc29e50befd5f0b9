// Bands that turn a score into words. The level is always derived from the
// total; the report's own level word is not read.

import { display, hand } from "./faces";

export type LevelTone = "ok" | "warn" | "fail";
export interface ScoreLevel {
  label: string;
  tone: LevelTone;
  hand: string;
}
export type ScoreTier = "high" | "good" | "mid" | "low";

const LEVELS: readonly (ScoreLevel & { min: number })[] = [
  { min: 90, label: display("优秀"), tone: "ok", hand: hand("这台机器状态很精神～") },
  { min: 80, label: display("良好"), tone: "ok", hand: hand("整体状态不错～") },
  { min: 60, label: display("一般"), tone: "warn", hand: hand("有些地方可以再收拾一下") },
];
const LOWEST: ScoreLevel = { label: display("较差"), tone: "fail", hand: hand("建议先处理一下短板") };

// A missing value counts as 0; NaN compares with nothing and so falls through.
export function scoreLevel(total: number | null | undefined): ScoreLevel {
  const value = total ?? 0;
  const band = LEVELS.find((b) => value >= b.min);
  return band ? { label: band.label, tone: band.tone, hand: band.hand } : { ...LOWEST };
}

export function scoreTier(score: number | null | undefined): ScoreTier {
  const value = score ?? 0;
  if (value >= 90) return "high";
  if (value >= 75) return "good";
  if (value >= 60) return "mid";
  return "low";
}
