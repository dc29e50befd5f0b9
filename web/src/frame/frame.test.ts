import { describe, expect, it } from "vitest";
import { gainKeyword, gainWords } from "./gain";
import { tabFromHash } from "./tabs";
import { errorText } from "../platform";

const COLLECTOR_GAINS = [
  "CPU / 主板温度与风扇转速（需管理员权限与传感器驱动）",
  "硬盘 SMART 原始属性：温度、通电时间、通电次数、磨损度",
  "TPM 2.0 详细状态（Get-Tpm / Win32_Tpm）",
  "BitLocker 系统盘加密状态",
  "安全启动状态校验（Confirm-SecureBootUEFI）",
];

describe("gainKeyword", () => {
  it.each([
    [COLLECTOR_GAINS[0], "温度"],
    [COLLECTOR_GAINS[1], "SMART"],
    [COLLECTOR_GAINS[2], "TPM"],
    [COLLECTOR_GAINS[3], "BitLocker"],
    [COLLECTOR_GAINS[4], "安全启动"],
    // equal start: the earlier keyword of the list wins
    ["磁盘序列号", "磁盘"],
    ["温度风扇", "温度"],
    ["风扇与温度", "风扇"],
    // case-sensitive
    ["smartctl 信息", "smartc"],
    // no keyword: cut at the first separator, then 6 characters
    ["显卡驱动详情（需要管理员）", "显卡驱动详情"],
    ["内存条详细信息：型号", "内存条详细信"],
    ["  网络·适配器  ", "网络"],
    ["/开头就是分隔符", "/开头就是分"],
    ["ab", "ab"],
    ["   ", ""],
    ["", ""],
  ])("%j → %j", (text, word) => {
    expect(gainKeyword(text)).toBe(word);
  });

  it("chip words drop empty words and repeats and keep the order", () => {
    expect(gainWords(COLLECTOR_GAINS)).toEqual(["温度", "SMART", "TPM", "BitLocker", "安全启动"]);
    expect(gainWords(["CPU 温度", "硬盘温度", "", "  "])).toEqual(["温度"]);
    expect(gainWords([])).toEqual([]);
  });
});

describe("tabFromHash", () => {
  it.each([
    ["#/runtime", "runtime"],
    ["#runtime", "runtime"],
    ["#compat", "compat"],
    ["#/monitor", "monitor"],
    ["#dashboard", "dashboard"],
    ["#foo", "dashboard"],
    ["#", "dashboard"],
    ["", "dashboard"],
    ["#//runtime", "dashboard"],
    ["#Runtime", "dashboard"],
    ["#constructor", "dashboard"],
  ])("%j opens %s", (hash, tab) => {
    expect(tabFromHash(hash)).toBe(tab);
  });
});

describe("errorText", () => {
  const cyclic: Record<string, unknown> = { a: 1 };
  cyclic.self = cyclic;

  it.each([
    ["采集器超时", "采集器超时"],
    ["", ""],
    [new Error("写入失败"), "写入失败"],
    [new TypeError("bad"), "bad"],
    [{ code: 5, msg: "拒绝" }, '{"code":5,"msg":"拒绝"}'],
    [42, "42"],
    [null, "null"],
    [undefined, "undefined"],
    [cyclic, "[object Object]"],
    [10n, "10"],
  ])("%s → %j", (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});
