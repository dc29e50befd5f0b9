import { describe, expect, it } from "vitest";
import { scoreLevel, scoreTier } from "./score";
import { statusLabels, statusWord, verdictWord } from "./labels";

describe("score bands", () => {
  it.each([
    [100, "优秀", "ok"],
    [90, "优秀", "ok"],
    [89.9, "良好", "ok"],
    [80, "良好", "ok"],
    [79.99, "一般", "warn"],
    [60, "一般", "warn"],
    [59.9, "较差", "fail"],
    [0, "较差", "fail"],
    [null, "较差", "fail"],
    [undefined, "较差", "fail"],
    [NaN, "较差", "fail"],
  ])("scoreLevel(%s) is %s", (total, label, tone) => {
    const level = scoreLevel(total as number);
    expect(level.label).toBe(label);
    expect(level.tone).toBe(tone);
    expect(level.hand.length).toBeGreaterThan(0);
  });

  it.each([
    [90, "high"],
    [89.9, "good"],
    [75, "good"],
    [74.9, "mid"],
    [60, "mid"],
    [59.9, "low"],
    [null, "low"],
    [NaN, "low"],
  ])("scoreTier(%s) is %s", (score, tier) => {
    expect(scoreTier(score as number)).toBe(tier);
  });
});

describe("status words", () => {
  it.each([
    ["pass", "pass", "通过"],
    ["warn", "warn", "注意"],
    ["fail", "fail", "不通过"],
    ["unknown", "unknown", "未知"],
    ["PASS", "unknown", "未知"],
    ["", "unknown", "未知"],
    ["constructor", "unknown", "未知"],
    ["__proto__", "unknown", "未知"],
    [null, "unknown", "未知"],
  ])("%j is shown as %s", (input, word, label) => {
    expect(statusWord(input)).toBe(word);
    expect(statusLabels[statusWord(input)]).toBe(label);
  });

  it("verdict words outside the map have no label", () => {
    expect(verdictWord("blocked")).toBe("blocked");
    expect(verdictWord("toString")).toBeUndefined();
    expect(verdictWord("OK")).toBeUndefined();
  });
});
