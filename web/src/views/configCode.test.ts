import { describe, expect, it } from "vitest";
import { sampleScan } from "../../tests/fixtures/scan";
import { laptop2021 } from "../../tests/fixtures/laptop2021";
import { desktop2014 } from "../../tests/fixtures/desktop2014";
import { arm64Laptop } from "../../tests/fixtures/arm64laptop";
import type { ScanResult } from "../types";
import { configCode } from "./configCode";

describe("configCode", () => {
  it.each([
    [sampleScan(), "AMD Ryzen 7 7700X 8-Core Processor / 32GB DDR5-6000 / GeForce RTX 4070 12GB / PRIME B650M-A / Windows 11 专业版 23H2·22631"],
    // The discrete adapter is named even when it is listed second.
    [laptop2021(), "11th Gen Intel(R) Core(TM) i7-11800H @ 2.30GHz / 15.8GB DDR4-3200 / GeForce RTX 3060 Laptop GPU 6GB / LNVNB161216 / Windows 11 家庭中文版 23H2·22631"],
    // No running speed: the type alone; no board model: the vendor.
    [desktop2014(), "Intel(R) Core(TM) i5-4590 CPU @ 3.30GHz / 7.92GB DDR3 / GeForce GTX 760 2GB / Dell Inc. / Windows 10 专业版 22H2·19045"],
    [arm64Laptop(), "Snapdragon(R) X Elite - X1E80100 - Qualcomm(R) Oryon(TM) CPU / 15.6GB LPDDR5-8448 / Qualcomm(R) Adreno(TM) X1-85 GPU / Surface Laptop, 7th Edition / Windows 11 家庭中文版 24H2·26100"],
  ])("%#", (scan, code) => {
    expect(configCode(scan)).toBe(code);
  });

  const edit = (change: (s: ScanResult) => void) => {
    const scan = sampleScan();
    change(scan);
    return configCode(scan).split(" / ");
  };

  it.each([
    ["nvidia   geforce GTX 1080", "geforce GTX 1080"],
    ["AMD Radeon RX 6600", "Radeon RX 6600"],
    ["Intel NVIDIA AMD", "Intel NVIDIA AMD"],
    ["NVIDIAGeForce", "NVIDIAGeForce"],
  ])("graphics %j reads %j", (name, shown) => {
    expect(edit((s) => ((s.gpus[0].name = name), (s.gpus[0].vramBytes = null)))[2]).toBe(shown);
  });

  it("fallbacks: no adapter, no board, an empty brand, no module type", () => {
    const code = configCode(
      (() => {
        const s = sampleScan();
        s.gpus = [];
        s.motherboard.model = null;
        s.motherboard.vendor = null;
        s.cpu.brand = "";
        s.memory.modules[0].type = null;
        s.system.displayVersion = null;
        s.system.build = "";
        return s;
      })(),
    );
    expect(code).toBe(" / 32GB / 显卡未知 / 主板未知 / Windows 11 专业版");
  });
});
