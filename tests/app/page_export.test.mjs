// Export in the real program: the page renders the text, the save dialog's test double answers
// the path set in VELMAR_TEST_SAVE_PATH (cancel when unset), and write_text_file writes it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, closeSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { spawnSync } from "node:child_process";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { standInPowerShell, startApp, until } from "./harness.mjs";

const SECTIONS = ["meta", "system", "motherboard", "cpu", "memory", "gpus", "displays", "disks", "network", "runtime", "security", "compat", "score"];

async function withReport(savePath, body) {
  const ps = standInPowerShell();
  const app = await startApp({ env: { ...ps.env, ...(savePath === undefined ? {} : { VELMAR_TEST_SAVE_PATH: savePath }) } });
  try {
    await app.waitForPage();
    await until("the report", () => app.run("return !!document.querySelector('[role=\"tabpanel\"]')"));
    await body(app);
  } finally {
    await app.stop();
    rmSync(ps.dir, { recursive: true, force: true });
  }
}

// Clicks the toolbar's export button as a user would and answers the toast that follows.
async function exportAs(app, label) {
  await app.run("document.querySelector('.toast')?.remove()");
  const found = await app.request("POST", `/session/${app.session}/element`, {
    using: "xpath",
    value: `//button[contains(@class, "btn-group__btn") and normalize-space() = "${label}"]`,
  });
  await app.request("POST", `/session/${app.session}/element/${Object.values(found)[0]}/click`, {});
  return until("the export's toast", () =>
    app.run(`const t = document.querySelector('.toast');
             return t && { text: t.textContent, err: t.classList.contains('toast--err') };`),
  );
}

// Makes `path` (a folder or a file) unwritable for this process, also as root, where the mode
// bits do not hold: read-only, and immutable where the file system allows it. Answers the undo.
function lock(path) {
  const folder = statSync(path).isDirectory();
  chmodSync(path, folder ? 0o555 : 0o444);
  const writable = () => {
    try {
      if (folder) rmSync(mkdtempSync(join(path, "probe-")), { recursive: true });
      else closeSync(openSync(path, "r+"));
      return true;
    } catch (e) {
      if (e.code !== "EACCES" && e.code !== "EPERM") throw e;
      return false;
    }
  };
  if (writable()) spawnSync("chattr", ["+i", path]);
  if (writable()) throw new Error(`cannot make ${path} unwritable here`);
  return () => {
    spawnSync("chattr", ["-i", path]);
    chmodSync(path, folder ? 0o755 : 0o644);
  };
}

test("the HTML and then the JSON report land at the chosen path, its folder created", async () => {
  const dir = mkdtempSync(join(tmpdir(), "velmar-export-"));
  const path = join(dir, "新建文件夹", "Velmar报告.html");
  try {
    await withReport(path, async (app) => {
      assert.deepEqual(await exportAs(app, "HTML"), { text: `报告已导出：${path}`, err: false });
      const html = readFileSync(path, "utf8");
      assert.ok(html.startsWith("<!doctype html>\n<html lang=\"zh-CN\">"), html.slice(0, 80));
      assert.match(html, /<title>Velmar · 环境检测 · 检测报告<\/title>/);
      assert.equal(html.match(/<section class="card">/g).length, 12);
      assert.match(html, /<tr><th>计算机名<\/th><td class="whole">电脑-01<\/td><\/tr>/);
      assert.match(html, /程序 v1\.2\.0/);
      assert.doesNotMatch(html, /<script|<link|<img/i);

      // The same path again: the file is replaced by the JSON text.
      assert.deepEqual(await exportAs(app, "JSON"), { text: `报告已导出：${path}`, err: false });
      const json = readFileSync(path, "utf8");
      const report = JSON.parse(json);
      assert.equal(json, JSON.stringify(report, null, 2));
      assert.deepEqual(Object.keys(report), SECTIONS);
      assert.equal(report.system.hostname, "电脑-01");
      assert.deepEqual(readdirSync(join(dir, "新建文件夹")), ["Velmar报告.html"]);
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test("a cancelled dialog writes nothing", async () => {
  await withReport(undefined, async (app) => {
    assert.deepEqual(await exportAs(app, "HTML"), { text: "已取消导出", err: false });
  });
});

test("a folder that cannot be written: the error toast; nothing is added and a file there stays whole", async () => {
  const dir = mkdtempSync(join(tmpdir(), "velmar-export-locked-"));
  const earlier = join(dir, "报告.html");
  writeFileSync(earlier, "earlier report");
  const undo = [lock(earlier), lock(dir)];
  try {
    for (const path of [join(dir, "新报告.html"), earlier]) {
      await withReport(path, async (app) => {
        const toast = await exportAs(app, "HTML");
        assert.equal(toast.err, true, toast.text);
        assert.ok(toast.text.startsWith("导出失败：写入文件失败："), toast.text);
        assert.ok(toast.text.endsWith(`（路径：${path}）`), toast.text);
      });
      assert.equal(readFileSync(earlier, "utf8"), "earlier report");
      assert.deepEqual(readdirSync(dir), ["报告.html"]);
    }
  } finally {
    for (const u of undo.reverse()) u();
    rmSync(dir, { recursive: true, force: true });
  }
});

test("Shift+Tab in the about panel moves to its last button and stays inside", async () => {
  const app = await startApp({ env: { PATH: "/usr/bin:/bin" } });
  try {
    await app.waitForPage();
    await until("the footer", () => app.run("return !!document.querySelector('.app-footer__about')"));
    await app.run("document.querySelector('.app-footer__about').click()");
    await until("the close button's focus", async () => (await app.run("return document.activeElement?.getAttribute('aria-label')")) === "关闭关于面板");
    const focused = `const a = document.activeElement;
      return { text: a.textContent.trim(), inside: !!a.closest('[role="dialog"]') };`;
    const press = (keys) =>
      app.request("POST", `/session/${app.session}/actions`, {
        actions: [{ type: "key", id: "keyboard", actions: [...keys.map((value) => ({ type: "keyDown", value })), ...keys.reverse().map((value) => ({ type: "keyUp", value }))] }],
      });
    await press(["\uE008", "\uE004"]); // Shift+Tab
    assert.deepEqual(await app.run(focused), { text: "关闭", inside: true });
    await press(["\uE004"]); // Tab
    assert.deepEqual(await app.run(`const a = document.activeElement; return a.getAttribute('aria-label');`), "关闭关于面板");
  } finally {
    await app.stop();
  }
});
