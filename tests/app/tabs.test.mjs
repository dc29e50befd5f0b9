// The four tabs in the real program: a scan through the real runner and collector on the
// fake Windows (a machine file), and live samples of this machine in the monitor.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cpus } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { startApp, until } from "./harness.mjs";

const root = fileURLToPath(new URL("../..", import.meta.url));
const machine = join(root, "tests/machines/sample.json");

const env = {
  PATH: `${join(root, "dev/fake-windows")}:/usr/bin:/bin`,
  VELMAR_FAKE_MACHINE: machine,
  SystemRoot: "",
};

const panelState = `
  const panel = document.querySelector('[role="tabpanel"]');
  const card = document.querySelector(".error-card__message");
  return { panel: panel ? panel.id : null, error: card ? card.textContent : null, busy: !!document.querySelector(".btn-spin") };`;

const choose = (app, label) =>
  app.run(`[...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent === arguments[0]).click(); return true;`, label);

test("each tab shows the machine's report; the monitor samples this machine once a second, also after tab switches", async (t) => {
  const app = await startApp({ env });
  try {
    await app.waitForPage();
    // PowerShell 7 starts slowly on a busy machine and a run may hit the collector's
    // 20-second limit: retry from the error card a few times before judging.
    let state;
    for (let attempt = 0; ; attempt++) {
      state = await until("the report", async () => {
        const s = await app.run(panelState);
        return (s.panel || s.error) && !s.busy && s;
      }, 60000);
      if (state.panel || attempt === 3 || !/超时/.test(state.error)) break;
      t.diagnostic(`scan ${attempt + 1}: ${state.error}`);
      await app.run(`document.querySelector(".error-card button").click(); return true;`);
      await until("the retry to start", async () => (await app.run(panelState)).busy);
    }
    assert.equal(state.error, null);
    assert.equal(state.panel, "panel-dashboard");

    // Dashboard: the frame's facts of the machine, every card drawn.
    const dash = await app.run(`return {
      cards: [...document.querySelectorAll(".cards-grid .card-head__title")].map((e) => e.textContent),
      meta: document.querySelector(".score-card__meta").textContent,
      notice: !!document.querySelector(".notice"),
      code: document.querySelector(".config-code").textContent,
    }`);
    assert.deepEqual(dash.cards, ["系统", "处理器", "内存", "显卡", "硬盘", "网络", "安全", "主板与固件"]);
    // The runner reports its own rights; the notice follows them.
    assert.match(dash.meta, /^采集耗时 \d+\.\d 秒 · \d{4}-\d\d-\d\d \d\d:\d\d(管理员权限 · 明细完整|普通权限 · 部分明细不可用)$/);
    assert.equal(dash.notice, dash.meta.endsWith("普通权限 · 部分明细不可用"));
    assert.equal(dash.code.split(" / ").length, 5);

    await choose(app, "环境");
    const runtime = await until("the runtime tab", () =>
      app.run(`const foot = document.querySelector(".env-foot");
        return foot && { groups: document.querySelectorAll(".env-card").length, foot: foot.textContent,
          quote: document.querySelector(".runtime-quote__text").textContent };`),
    );
    assert.equal(runtime.groups, 10);
    assert.match(runtime.foot, /^共 10 组运行环境 · 已检测到 \d+ 组 · PowerShell .+$/);
    assert.match(runtime.quote, /^这台机器适合跑：日常办公与网页浏览/);

    await choose(app, "兼容");
    const compat = await until("the compatibility tab", () =>
      app.run(`const v = document.querySelector(".verdict");
        return v && { verdict: v.className, pills: [...document.querySelectorAll(".count-pill")].map((p) => p.textContent) };`),
    );
    assert.match(compat.verdict, /^verdict verdict--(ok|warn|blocked) card-enter$/);
    assert.equal(compat.pills.length, 4);

    await choose(app, "监控");
    const first = await until("live samples", () =>
      app.run(`const extra = [...document.querySelectorAll(".card-head__extra")].map((e) => e.textContent);
        const cores = extra.find((e) => e.endsWith("个逻辑核心"));
        const samples = extra.find((e) => e.endsWith("个样本"));
        return cores && parseInt(samples, 10) >= 2 && { cores, samples: parseInt(samples, 10),
          total: [...document.querySelectorAll(".mem-meta span")].map((e) => e.textContent)[1] };`),
    );
    assert.equal(first.cores, `${cpus().length} 个逻辑核心`);
    assert.match(first.total, /^总内存 \d+(\.\d+)? GB$/);

    // Leave and come back quickly, many times, while sampling.
    for (let i = 0; i < 6; i++) {
      await choose(app, "体检");
      await choose(app, "监控");
    }
    const start = Date.now();
    const later = await until("samples after the switching", () =>
      app.run(`const s = [...document.querySelectorAll(".card-head__extra")].map((e) => e.textContent).find((e) => e.endsWith("个样本"));
        return s && parseInt(s, 10) >= 3 && parseInt(s, 10);`),
    );
    // A fresh history gathers one sample a second: a second loop beside it would add more.
    // (The bridge is frozen, so the calls themselves cannot be counted from the page here.)
    assert.ok(later <= Math.ceil((Date.now() - start) / 1000) + 2, `${later} samples`);
  } finally {
    await app.stop();
  }
});
