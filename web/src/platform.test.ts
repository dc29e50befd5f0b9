import { beforeEach, describe, expect, it, vi } from "vitest";

const invoke = vi.fn();
const save = vi.fn();
const win = { minimize: vi.fn(), toggleMaximize: vi.fn(), close: vi.fn(), startDragging: vi.fn() };
vi.mock("./shell/core", () => ({ invoke, isShell: () => true }));
vi.mock("./shell/dialog", () => ({ save }));
vi.mock("./shell/window", () => ({ getCurrentWindow: () => win }));

const platform = await import("./platform");

beforeEach(() => {
  vi.resetAllMocks();
  vi.stubGlobal("window", { __velmarBridge: {} });
  platform.detectDesktop();
});

describe("saveTextFile", () => {
  it("asks the dialog with the default name and one filter, then writes the text there", async () => {
    save.mockResolvedValue("D:\\报告\\a.html");
    invoke.mockResolvedValue(null);
    const path = await platform.saveTextFile({ defaultName: "a.html", content: "<p>x</p>", filterName: "HTML 报告", extensions: ["html"] });
    expect(path).toBe("D:\\报告\\a.html");
    expect(save).toHaveBeenCalledWith({ defaultPath: "a.html", filters: [{ name: "HTML 报告", extensions: ["html"] }] });
    expect(invoke).toHaveBeenCalledWith("write_text_file", { path: "D:\\报告\\a.html", content: "<p>x</p>" });
  });

  it("uses the text filter by default and writes nothing when the dialog is cancelled", async () => {
    save.mockResolvedValue(null);
    await expect(platform.saveTextFile({ defaultName: "a.txt", content: "x" })).resolves.toBeNull();
    expect(save).toHaveBeenCalledWith({ defaultPath: "a.txt", filters: [{ name: "文本文件", extensions: ["txt"] }] });
    expect(invoke).not.toHaveBeenCalled();
  });

  it("rejects with the write's error and does not claim the path", async () => {
    save.mockResolvedValue("/x/a.json");
    invoke.mockRejectedValue("写入文件失败：Permission denied (os error 13)（路径：/x/a.json）");
    await expect(platform.saveTextFile({ defaultName: "a.json", content: "{}" })).rejects.toBe(
      "写入文件失败：Permission denied (os error 13)（路径：/x/a.json）",
    );
  });
});

describe("commands and window actions", () => {
  it("each command wrapper calls its command without arguments", async () => {
    invoke.mockResolvedValue({ ok: 1 });
    await platform.fetchScan();
    await platform.fetchLiveSnapshot();
    await platform.fetchAppInfo();
    await platform.relaunchElevated();
    expect(invoke.mock.calls).toEqual([
      ["scan_all", {}],
      ["live_snapshot", {}],
      ["app_info", {}],
      ["relaunch_elevated", {}],
    ]);
  });

  it("window actions swallow failures inside the shell and do nothing outside it", async () => {
    expect(platform.isDesktop()).toBe(true);
    win.close.mockRejectedValue("window.close not allowed on window main");
    await expect(platform.windowAction("close")).resolves.toBeUndefined();
    await platform.windowAction("minimize");
    expect(win.close).toHaveBeenCalledTimes(1);
    expect(win.minimize).toHaveBeenCalledTimes(1);

    vi.stubGlobal("window", {});
    expect(platform.detectDesktop()).toBe(false);
    await platform.windowAction("toggleMaximize");
    expect(win.toggleMaximize).not.toHaveBeenCalled();
  });
});
