// What a page script may not do in the real program, and how the window survives its web
// process: the bridge's key, the system clipboard, the context menu, crashes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";

import { moduleUrl, startApp, until } from "./harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The element under a selector, as a WebDriver element reference.
async function element(app, selector) {
  return app.request("POST", `/session/${app.session}/element`, { using: "css selector", value: selector });
}

function x11(app, program, args, input) {
  return execFileSync(program, args, { env: { ...process.env, DISPLAY: app.display }, input, encoding: "utf8" });
}

test("page scripts that wrap what the bridge uses never see its key", async () => {
  const app = await startApp();
  try {
    await app.waitForPage();
    const seen = await app.runAsync(
      `const [file, done] = arguments;
       const seen = [];
       const note = (v) => { try { seen.push(typeof v === "string" ? v : JSON.stringify(v) ?? String(v)); } catch { seen.push(String(v)); } };
       const stringify = JSON.stringify;
       JSON.stringify = function (...a) { const t = stringify.apply(this, a); note(t); return t; };
       Object.prototype.toJSON = function () { note(Object.keys(this).join(",")); return this; };
       const handler = window.webkit.messageHandlers.ipc;
       const post = handler.postMessage;
       handler.postMessage = function (m) { note(m); return post.call(this, m); };
       Object.getPrototypeOf(handler).postMessage = function (m) { note(m); return post.call(this, m); };
       const apply = Reflect.apply;
       Reflect.apply = function (f, self, a) { note(a); return apply(f, self, a); };
       import(file).then((core) => core.invoke("app_info")).then(
         (info) => { delete Object.prototype.toJSON; JSON.stringify = stringify; Reflect.apply = apply; done({ name: info.name, seen }); },
         (e) => { delete Object.prototype.toJSON; JSON.stringify = stringify; Reflect.apply = apply; done({ error: String(e), seen }); });`,
      moduleUrl("core"),
    );
    assert.equal(seen.error, undefined);
    assert.equal(seen.name, "Velmar · 环境检测");
    for (const text of seen.seen) assert.doesNotMatch(text, /key/, text);
    // The bridge itself cannot be swapped for a listening copy.
    const replaced = await app.run(
      `try { window.__velmarBridge.invoke = () => 1; } catch {}
       try { window.__velmarBridge = { invoke: () => 2 }; } catch {}
       return window.__velmarBridge.invoke.toString().includes("prefix");`,
    );
    assert.equal(replaced, true);
  } finally {
    await app.stop();
  }
});

test("the page copies from a user's click but never reads what another program copied", async () => {
  const app = await startApp();
  // Another program owns the clipboard with a text of its own.
  const owner = spawn("xclip", ["-quiet", "-selection", "clipboard", "-i"], {
    env: { ...process.env, DISPLAY: app.display },
    stdio: ["pipe", "ignore", "ignore"],
  });
  owner.stdin.end("secret from elsewhere");
  try {
    await app.waitForPage();
    await until("the other program's clipboard", () => x11(app, "xclip", ["-o", "-selection", "clipboard"]) === "secret from elsewhere");

    const read = await app.runAsync(
      `const [done] = arguments;
       const area = document.createElement("textarea");
       document.body.append(area);
       area.focus();
       const pasted = document.execCommand("paste");
       const value = area.value;
       area.remove();
       const api = navigator.clipboard && navigator.clipboard.readText
         ? Promise.race([navigator.clipboard.readText().catch((e) => "refused"), new Promise((r) => setTimeout(() => r("no answer"), 2000))])
         : Promise.resolve("refused");
       api.then((text) => done({ pasted, value, text }));`,
    );
    assert.equal(read.value, "");
    assert.notEqual(read.text, "secret from elsewhere");
    assert.equal(read.pasted, false);

    // The dashboard's way: the shell refuses its clipboard, the click's fallback copies.
    await app.run(
      `const [file] = arguments;
       const button = document.createElement("button");
       button.id = "copy-test";
       button.textContent = "copy";
       button.style = "position:fixed;left:200px;top:200px;z-index:99999";
       button.addEventListener("click", () => {
         import(file).then((m) => m.writeText("CPU i7")).catch(() => {
           const area = document.createElement("textarea");
           area.value = "CPU i7";
           document.body.append(area);
           area.select();
           window.__copied = document.execCommand("copy");
           area.remove();
         });
       });
       document.body.append(button);`,
      moduleUrl("clipboard"),
    );
    const button = await element(app, "#copy-test");
    await app.request("POST", `/session/${app.session}/element/${Object.values(button)[0]}/click`, {});
    await until("the copy", () => app.run("return typeof window.__copied === 'boolean'"), 30000);
    assert.equal(await app.run("return window.__copied"), true);
    assert.equal(x11(app, "xclip", ["-o", "-selection", "clipboard"]), "CPU i7");
  } finally {
    owner.kill();
    await app.stop();
  }
});

test("right-click opens no browser menu outside text fields", async () => {
  const app = await startApp();
  try {
    await app.waitForPage();
    const windows = () => x11(app, "xwininfo", ["-root", "-children"]).split("\n").filter((l) => /^\s+0x/.test(l)).length;
    // A real press of the right button, as a person makes it.
    const rightClick = async (x, y) => {
      x11(app, "xdotool", ["search", "--onlyvisible", "--name", "Velmar", "mousemove", "--window", "%1", String(x), String(y), "click", "3"]);
      await sleep(2000);
    };
    await app.run(
      `const field = document.createElement("input");
       field.id = "field-test";
       field.style = "position:fixed;left:300px;top:300px;width:200px;height:30px;z-index:99999";
       document.body.append(field);`,
    );
    const before = windows();
    await rightClick(600, 600);
    assert.equal(windows(), before, "a menu opened over the page");
    // A text field keeps its editing menu (the menu's window appears).
    await rightClick(320, 315);
    await until("the text field's menu", () => windows() > before, 30000);
  } finally {
    await app.stop();
  }
});

test("a page whose web process dies is loaded again; dying twice within a minute ends the program", async () => {
  const app = await startApp();
  try {
    await app.waitForPage();
    const pid = app.pid();
    const webProcess = () =>
      Number(execFileSync("pgrep", ["-P", String(pid), "-f", "WebKitWebProcess"], { encoding: "utf8" }).trim().split("\n")[0]);
    const loads = () => app.requests().filter((r) => r.path === "/index.html").length;
    assert.equal(loads(), 1);

    const first = webProcess();
    process.kill(first, "SIGKILL");
    await until("the page to load again", () => loads() === 2);
    await until("a new web process", () => {
      try {
        const next = webProcess();
        return next && next !== first;
      } catch {
        return false;
      }
    });
    assert.equal(app.exitCode(), undefined);

    process.kill(webProcess(), "SIGKILL");
    await until("the program to end", () => app.exitCode() !== undefined);
    assert.equal(app.exitCode(), 1);
    assert.match(app.driverLog(), /已停止：页面的网页进程在一分钟内再次崩溃/);
  } finally {
    await app.stop();
  }
});
