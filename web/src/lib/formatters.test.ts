import { afterEach, describe, expect, it } from "vitest";
import {
  clampPct,
  formatBytes,
  formatClock,
  formatCores,
  formatDate,
  formatDateTime,
  formatDuration,
  formatFreq,
  formatPercent,
  formatRate,
  joinOrUnknown,
  parseDate,
  stripZeros,
  textOr,
  yesNo,
} from "./formatters";

const KB = 1024;

describe("formatBytes and formatRate", () => {
  it.each([
    [0, "0 B"],
    [-5, "0 B"],
    [1023, "1023 B"],
    [1536, "1.5 KB"],
    [10.5 * KB, "10.5 KB"],
    [12 * KB, "12 KB"],
    [150 * KB, "150 KB"],
    [476 * KB ** 3, "476 GB"],
    [9.999 * KB ** 2, "10 MB"],
    [KB ** 6, "1024 PB"],
    [3 * KB ** 6, "3072 PB"],
    [null, "未知"],
    [undefined, "未知"],
    [NaN, "未知"],
    [Infinity, "未知"],
    [-Infinity, "未知"],
  ])("formatBytes(%s) = %s", (n, text) => {
    expect(formatBytes(n as number)).toBe(text);
  });

  it("rates put /s after the unit and keep the fallback bare", () => {
    expect(formatRate(2 * KB)).toBe("2 KB/s");
    expect(formatRate(0)).toBe("0 B/s");
    expect(formatRate(null, "--")).toBe("--");
    expect(formatBytes(NaN, "--")).toBe("--");
  });
});

describe("formatDuration", () => {
  it.each([
    [37482, "10 小时 24 分"],
    [90061, "1 天 1 小时"],
    [86400, "1 天 0 小时"],
    [3600, "1 小时 0 分"],
    [61, "1 分 1 秒"],
    [59.9, "59 秒"],
    [0, "0 秒"],
    [-1, "未知"],
    [null, "未知"],
    [NaN, "未知"],
    [Infinity, "未知"],
  ])("formatDuration(%s) = %s", (s, text) => {
    expect(formatDuration(s as number)).toBe(text);
  });
});

describe("numbers", () => {
  it.each([
    ["1.50", "1.5"],
    ["4.00", "4"],
    ["100", "100"],
    ["10.0", "10"],
    ["0.0", "0"],
  ])("stripZeros(%s) = %s", (t, r) => expect(stripZeros(t)).toBe(r));

  it.each([
    [43.14, 1, "43.1%"],
    [12.0, 1, "12%"],
    [50, 0, "50%"],
    [49.5, undefined, "50%"],
    [-0.01, 1, "0%"],
    [null, 1, "未知"],
    [NaN, 0, "未知"],
  ])("formatPercent(%s, %s) = %s", (n, d, text) => {
    expect(formatPercent(n as number, d)).toBe(text);
  });

  it.each([
    [4180, "4.18 GHz"],
    [4000, "4 GHz"],
    [1000, "1 GHz"],
    [999.6, "1000 MHz"],
    [800.4, "800 MHz"],
    [0, "未知"],
    [-100, "未知"],
    [null, "未知"],
  ])("formatFreq(%s) = %s", (mhz, text) => {
    expect(formatFreq(mhz as number)).toBe(text);
  });

  it.each([
    [8, 16, "8 核 16 线程"],
    [8, null, "8 核"],
    [null, 12, "12 线程"],
    [null, null, "未知"],
    [NaN, undefined, "未知"],
  ])("formatCores(%s, %s) = %s", (c, t, text) => {
    expect(formatCores(c as number, t as number)).toBe(text);
  });

  it.each([
    [-3, 0],
    [42.5, 42.5],
    [120, 100],
    [NaN, 0],
    [null, 0],
    [Infinity, 0],
  ])("clampPct(%s) = %s", (n, v) => expect(clampPct(n as number)).toBe(v));
});

describe("texts", () => {
  it.each([
    [null, "未知"],
    [undefined, "未知"],
    ["   ", "未知"],
    ["  Intel  ", "Intel"],
    [0, "0"],
    [false, "false"],
  ])("textOr(%j) = %s", (v, text) => expect(textOr(v)).toBe(text));

  it("textOr takes the caller's fallback", () => {
    expect(textOr("", "--")).toBe("--");
  });

  it.each([
    [["", null, undefined], "未知"],
    [[], "未知"],
    [["Windows 11", "", "23H2", null], "Windows 11 23H2"],
    [[" DDR5 ", 4800], "DDR5  4800"],
  ])("joinOrUnknown(%j) = %s", (parts, text) => {
    expect(joinOrUnknown(parts as (string | null)[])).toBe(text);
  });

  it("yesNo maps absent, true and false to text and tone", () => {
    expect(yesNo(null)).toEqual({ text: "未知", tone: "default" });
    expect(yesNo(undefined)).toEqual({ text: "未知", tone: "default" });
    expect(yesNo(true)).toEqual({ text: "是", tone: "ok" });
    expect(yesNo(false, "开启", "关闭")).toEqual({ text: "关闭", tone: "fail" });
  });
});

describe("dates in the local zone", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    ["Asia/Shanghai", "2025-03-14", "2025-03-14 10:22"],
    ["America/Sao_Paulo", "2025-03-13", "2025-03-13 23:22"],
    ["America/Los_Angeles", "2025-03-13", "2025-03-13 19:22"],
    ["UTC", "2025-03-14", "2025-03-14 02:22"],
  ])("in %s an instant at +08:00 reads %s", (tz, date, dateTime) => {
    process.env.TZ = tz;
    expect(formatDate("2025-03-14T10:22:00+08:00")).toBe(date);
    expect(formatDateTime("2025-03-14T10:22:00+08:00")).toBe(dateTime);
  });

  it.each([[""], ["   "], ["不是日期"], ["2025-13-45T99:00:00Z"], [null], [undefined]])(
    "%j gives nothing and the fallback",
    (text) => {
      expect(parseDate(text as string)).toBeUndefined();
      expect(formatDate(text as string)).toBe("未知");
      expect(formatDateTime(text as string, "--")).toBe("--");
    },
  );

  it("formatClock prints local HH:MM:SS and 未知 for a non-finite time", () => {
    process.env.TZ = "Asia/Shanghai";
    expect(formatClock(Date.UTC(2025, 2, 14, 1, 2, 3))).toBe("09:02:03");
    expect(formatClock(NaN)).toBe("未知");
    expect(formatClock(null)).toBe("未知");
    expect(formatClock(8.64e15 + 1)).toBe("未知");
  });
});
