import { afterEach, describe, expect, it, vi } from "vitest";
import { mockLive, mockScan } from "./sample";

afterEach(() => {
  vi.useRealTimers();
});

describe("demo report", () => {
  it("agrees with the collector's own rules: weighted total, counts and verdict from the items", () => {
    const scan = mockScan();
    const weighted = scan.score.parts.reduce((sum, p) => sum + (p.score ?? 0) * (p.weight ?? 0), 0);
    expect(scan.score.total).toBe(Math.round(weighted));
    expect(scan.score.parts.map((p) => p.key)).toEqual(["cpu", "memory", "storage", "gpu", "system"]);
    expect(scan.compat.items.map((i) => i.id)).toEqual([
      "c.arch.cpu64", "c.cpu.model", "c.cpu.cores", "c.cpu.clock", "c.mem.size", "c.disk.space", "c.fw.uefi", "c.fw.secureboot",
      "c.fw.tpm", "c.gfx.dx12", "c.gfx.wddm", "c.display.basic", "c.cpu.sse42", "c.disk.gpt", "c.os.version", "gpu.driver", "gpu.driverAge",
    ]);
    expect(scan.compat).toMatchObject({ verdict: "ok", passCount: 17, warnCount: 0, failCount: 0, unknownCount: 0 });
    // every item passing needs what checks 10, 11 and 16 judge by: a feature level of 12 or more
    expect(scan.runtime.directx).toMatchObject({ featureLevel: "12_1", major: 12 });
    expect(scan.meta.isAdmin).toBe(false);
  });

  it("is a fresh report on every call, stamped with the time of the call", () => {
    vi.useFakeTimers({ now: new Date("2026-01-05T09:00:00Z") });
    const first = mockScan();
    vi.setSystemTime(new Date("2026-01-05T09:00:07Z"));
    const second = mockScan();
    expect(first).not.toBe(second);
    expect(first.disks).not.toBe(second.disks);
    expect([first.meta.generatedAt, second.meta.generatedAt]).toEqual(["2026-01-05T09:00:00.000Z", "2026-01-05T09:00:07.000Z"]);
  });
});

describe("demo samples", () => {
  it("start at k = 1 and move smoothly from call to call", () => {
    const [a, b] = [mockLive(), mockLive()];
    expect([a.uptimeSec, b.uptimeSec]).toEqual([37483, 37484]);
    expect(a.cpuUsage).toBe(Math.round((11 + 26 * Math.abs(Math.sin(1 / 4.2))) * 10) / 10);
    expect(a.cpuPerCore).toHaveLength(16);
    expect(a.cpuUsage).not.toBe(b.cpuUsage);
    expect(a.diskReadBps).not.toBeNull();
    expect(a.memTotalBytes).toBe(32 * 1024 ** 3);
  });
});
