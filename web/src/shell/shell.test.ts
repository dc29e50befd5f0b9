import { afterEach, describe, expect, it } from "vitest";

type Sent = { cmd: string; args: Record<string, unknown> };

// A bridge like the injected one: answers JSON text, or rejects as the webview does (an Error).
function installBridge(answer: (s: Sent) => string | Error): Sent[] {
  const sent: Sent[] = [];
  (globalThis as { window?: unknown }).window = {
    __velmarBridge: {
      invoke: async (cmd: string, args: Record<string, unknown>) => {
        sent.push({ cmd, args });
        const a = answer({ cmd, args });
        if (a instanceof Error) throw a;
        return a;
      },
    },
  };
  return sent;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("core", () => {
  it("parses the answer text keeping the order of keys", async () => {
    installBridge(() => '{"zeta":1,"alpha":{"b":2,"a":[true,null]}}');
    const { invoke, isShell } = await import("./core");
    expect(isShell()).toBe(true);
    const value = await invoke<Record<string, unknown>>("app_info");
    expect(Object.keys(value)).toEqual(["zeta", "alpha"]);
    expect(JSON.stringify(value)).toBe('{"zeta":1,"alpha":{"b":2,"a":[true,null]}}');
  });

  it("rejects with the error string, whatever form the failure takes", async () => {
    const { invoke } = await import("./core");
    for (const [failure, text] of [
      [new Error("clipboard-manager.write_text not allowed on window main"), "clipboard-manager.write_text not allowed on window main"],
      [new Error(""), ""],
    ] as const) {
      installBridge(() => failure);
      await expect(invoke("x")).rejects.toBe(text);
    }
    delete (globalThis as { window?: unknown }).window;
    const { isShell } = await import("./core");
    expect(isShell()).toBe(false);
    await expect(invoke("app_info")).rejects.toBe("not running inside the shell");
  });
});

describe("shell interfaces", () => {
  it("send the plug-in commands with their arguments and answer as promised", async () => {
    const sent = installBridge(({ cmd }) => (cmd === "plugin:dialog|save" ? '"/tmp/报告.html"' : "null"));
    const { getCurrentWindow } = await import("./window");
    const { openUrl } = await import("./opener");
    const { writeText } = await import("./clipboard");
    const { save } = await import("./dialog");
    const w = getCurrentWindow();
    expect(await w.minimize()).toBeUndefined();
    await w.toggleMaximize();
    await w.close();
    await w.startDragging();
    await openUrl("https://tarnwell.example/");
    await writeText("CPU i7");
    const path = await save({ defaultPath: "r.html", filters: [{ name: "HTML", extensions: ["html"] }] });
    expect(path).toBe("/tmp/报告.html");
    expect(sent).toEqual([
      { cmd: "plugin:window|minimize", args: {} },
      { cmd: "plugin:window|toggle_maximize", args: {} },
      { cmd: "plugin:window|close", args: {} },
      { cmd: "plugin:window|start_dragging", args: {} },
      { cmd: "plugin:opener|open_url", args: { url: "https://tarnwell.example/" } },
      { cmd: "plugin:clipboard-manager|write_text", args: { text: "CPU i7" } },
      { cmd: "plugin:dialog|save", args: { defaultPath: "r.html", filters: [{ name: "HTML", extensions: ["html"] }] } },
    ]);
  });

  it("a cancelled save dialog answers null", async () => {
    installBridge(() => "null");
    const { save } = await import("./dialog");
    expect(await save({})).toBeNull();
  });

  it("an image holds exactly width × height RGBA pixels", async () => {
    const { Image } = await import("./clipboard");
    expect(new Image(new Uint8Array(8), 2, 1).size()).toEqual({ width: 2, height: 1 });
    expect(() => new Image(new Uint8Array(7), 2, 1)).toThrow(RangeError);
    expect(() => new Image(new Uint8Array(0), -1, 0)).toThrow(RangeError);
  });
});
