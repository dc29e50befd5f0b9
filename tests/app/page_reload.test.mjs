// The page's deferred file (tab views, export, about panel) failing to load in the real window:
// an engine keeps a module that failed, so only a new page fetches it again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { rmSync } from "node:fs";

import { standInPowerShell, startApp, until } from "./harness.mjs";

const toastAfter = async (app, script) => {
  await app.run("document.querySelector('.toast')?.remove()");
  await app.run(script);
  return until("the toast", () =>
    app.run(`const t = document.querySelector('.toast');
             return t && { text: t.textContent, err: t.classList.contains('toast--err') };`),
  );
};

test("a deferred file broken in the first load: the card, the export and 关于 say so in Chinese; 重试 reloads the page and the dashboard shows", async () => {
  const ps = standInPowerShell();
  const app = await startApp({ env: { ...ps.env, VELMAR_TEST_FAIL_FIRST_LOAD: "/assets/deferred-" } });
  try {
    await app.waitForPage();
    const card = await until("the error card", () =>
      app.run(`const c = document.querySelector('.error-card');
               return c && ['title', 'message', 'detail'].map((p) => c.querySelector('.error-card__' + p)?.textContent);`),
    );
    assert.equal(card[0], "页面没有载入完整");
    assert.equal(card[1], "扫描已经完成，但页面文件没有载入，结果暂时无法显示。点“重试”会重新载入页面。");
    assert.ok(card[2], "the engine's text follows as the detail");

    assert.deepEqual(await toastAfter(app, "document.querySelector('.btn-group__btn').click()"), { text: "导出失败：页面文件没有载入", err: true });
    assert.deepEqual(await toastAfter(app, "document.querySelector('.app-footer__about').click()"), {
      text: "关于面板没有打开：页面文件没有载入",
      err: true,
    });

    await app.run("[...document.querySelectorAll('.error-card button')].find((b) => b.textContent.trim() === '重试').click()");
    await until("the dashboard", () => app.run("return !!document.querySelector('#panel-dashboard .score-card')"));
    assert.equal(await app.run("return document.querySelector('.error-card')"), null);
    assert.equal(app.requests().filter((r) => r.path === "/index.html").length, 2);
  } finally {
    await app.stop();
    rmSync(ps.dir, { recursive: true, force: true });
  }
});
