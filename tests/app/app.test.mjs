// The real program under Xvfb, driven by WebKitWebDriver.
import { test } from "node:test";
import assert from "node:assert/strict";

import { moduleUrl, pageFiles, runWithoutDisplay, startApp, until } from "./harness.mjs";

const productName = "Velmar · 环境检测";

test("the page loads from our scheme and talks to the shell only through the bridge", async () => {
  const app = await startApp();
  try {
    await app.waitForPage();
    assert.equal(await app.run("return document.title"), productName);
    assert.equal(await app.run("return location.href"), "velmar://localhost/index.html");

    // app_info through the bridge; its key order is the reply's own.
    const info = await app.invoke("app_info");
    assert.equal(info.ok, true, info.error);
    assert.equal(info.value.name, productName);
    assert.equal(info.value.version, "1.2.0");

    // Refused by the grants: the shell's error string reaches the page as it is.
    const copied = await app.runAsync(
      `const [file, done] = arguments;
       import(file).then((m) => m.writeText("x")).then(() => done("written"), (e) => done(e));`,
      moduleUrl("clipboard"),
    );
    assert.equal(copied, "clipboard-manager.write_text not allowed on window main");

    // The page's fallback: the webview's own copy command, after the refused round trip.
    const fallback = await app.runAsync(
      `const [file, done] = arguments;
       import(file).then((m) => m.writeText("CPU i7")).catch(() => {
         const area = document.createElement("textarea");
         area.value = "CPU i7";
         document.body.append(area);
         area.select();
         const copied = document.execCommand("copy");
         area.remove();
         done(copied);
       });`,
      moduleUrl("clipboard"),
    );
    assert.equal(fallback, true);

    const unknown = await app.invoke("no_such_command");
    assert.deepEqual(unknown, { ok: false, error: "command no_such_command not found" });

    // Every request of the page was for a file of the page build, and none left our scheme.
    const files = new Set(pageFiles());
    const served = app.requests();
    assert.ok(served.length >= 3, JSON.stringify(served));
    for (const { status, path } of served) {
      assert.ok(files.has(path) && status === 200, `${status} ${path}`);
    }
    const elsewhere = await app.run(
      "return performance.getEntriesByType('resource').map((e) => e.name).filter((u) => !u.startsWith('velmar://localhost/'))",
    );
    assert.deepEqual(elsewhere, []);

    // Leaving our scheme is refused; the page stays.
    await app.run("location.href = 'https://example.invalid/'");
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await app.run("return location.href"), "velmar://localhost/index.html");

    // The window opens at 1180 × 800 and cannot be made smaller than 980 × 700.
    const first = await app.request("GET", `/session/${app.session}/window/rect`);
    assert.deepEqual([first.width, first.height], [1180, 800]);
    for (const [width, height] of [[400, 300], [979, 800], [1180, 699]]) {
      await app.request("POST", `/session/${app.session}/window/rect`, { width, height }).catch(() => {});
      const rect = await until("the window to settle", async () => {
        const r = await app.request("GET", `/session/${app.session}/window/rect`);
        return r;
      });
      assert.ok(rect.width >= 980 && rect.height >= 700, `${width}×${height} gave ${rect.width}×${rect.height}`);
    }
    await app.request("POST", `/session/${app.session}/window/rect`, { width: 1300, height: 900 });
    const bigger = await until("the window to grow", async () => {
      const r = await app.request("GET", `/session/${app.session}/window/rect`);
      return r.width === 1300 && r.height === 900 && r;
    });
    assert.ok(bigger);

    assert.equal(await app.close(), 0);
  } finally {
    await app.stop();
  }
});

test("started with arguments it behaves the same, and the page's close button ends it with 0", async () => {
  const app = await startApp({ args: ["--help", "velmar://localhost/evil.html", "-x", "https://example.invalid/"] });
  try {
    await app.waitForPage();
    assert.equal(await app.run("return document.title"), productName);
    assert.equal(await app.run("return location.href"), "velmar://localhost/index.html");
    const info = await app.invoke("app_info");
    assert.equal(info.ok, true, info.error);
    await app.run(
      `import(arguments[0]).then((m) => setTimeout(() => m.getCurrentWindow().close(), 100));`,
      moduleUrl("window"),
    );
    await until("the program to end", () => app.exitCode() !== undefined);
    assert.equal(app.exitCode(), 0);
  } finally {
    await app.stop();
  }
});

test("links meant for outside go to the default handler; the page itself never leaves", async () => {
  const app = await startApp({ env: { VELMAR_TEST_SAVE_PATH: "/tmp/velmar-report.html" } });
  try {
    await app.waitForPage();
    // Links added to the page, clicked as a user would.
    const links = [
      ["outside", "https://tarnwell.example/velmar", "_blank"],
      ["mail", "mailto:hi@tarnwell.example", "_blank"],
      ["file", "file:///etc/passwd", "_blank"],
      ["same-window", "https://tarnwell.example/same", ""],
    ];
    await app.run(
      `for (const [id, href, target] of arguments[0]) {
         const a = document.createElement("a");
         a.id = id; a.href = href; a.target = target; a.textContent = id;
         a.style = "position:fixed;left:300px;top:" + (200 + 40 * document.querySelectorAll("a[id]").length) + "px";
         document.body.append(a);
       }`,
      links,
    );
    for (const [id] of links) {
      const el = await app.request("POST", `/session/${app.session}/element`, { using: "css selector", value: `#${id}` });
      const ref = Object.values(el)[0];
      await app.request("POST", `/session/${app.session}/element/${ref}/click`, {});
    }
    await until("the opener", () => app.opened().length >= 2);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(app.opened(), ["https://tarnwell.example/velmar", "mailto:hi@tarnwell.example"]);
    assert.equal(await app.run("return location.href"), "velmar://localhost/index.html");

    // The opener's scope holds for the page's own calls too.
    const opened = await app.runAsync(
      `const [file, done] = arguments;
       import(file).then((m) => m.openUrl("javascript:alert(1)")).then(() => done("opened"), (e) => done(e));`,
      moduleUrl("opener"),
    );
    assert.match(opened, /^opener\.open_url not allowed on window main/);

    // The save dialog's stand-in answers the path the test set.
    const saved = await app.runAsync(
      `const [file, done] = arguments;
       import(file).then((m) => m.save({ defaultPath: "r.html", filters: [{ name: "HTML", extensions: ["html"] }] }))
         .then(done, (e) => done("failed: " + e));`,
      moduleUrl("dialog"),
    );
    assert.equal(saved, "/tmp/velmar-report.html");
  } finally {
    await app.stop();
  }
});

test("without a display it prints the start-failure text and exits non-zero", async () => {
  for (const args of [[], ["--display=:0", "x"]]) {
    const r = await runWithoutDisplay(args);
    assert.notEqual(r.code, 0);
    assert.match(r.stderr, /^启动 Velmar · 环境检测 失败: .+\n$/);
    assert.equal(r.stdout, "");
  }
});
