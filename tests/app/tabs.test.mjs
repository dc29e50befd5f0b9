// The four tabs in the real program: a scan through the real runner and collector on the
// fake Windows (a machine file), and live samples of this machine in the monitor.
import { test } from "node:test";
import assert from "node:assert/strict";
import { cpus } from "node:os";
import { readFileSync } from "node:fs";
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
  return { panel: panel ? panel.id : null, error: card ? card.textContent : null };`;

const choose = (app, label) =>
  app.run(`[...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent === arguments[0]).click(); return true;`, label);

test("each tab shows the machine's report; the monitor samples this machine once a second, one call at a time", async (t) => {
  const facts = JSON.parse(readFileSync(machine, "utf8"));
  const app = await startApp({ env });
  try {
    await app.waitForPage();
    const state = await until("the report", async () => {
      const s = await app.run(panelState);
      return (s.panel || s.error) && s;
    }, 60000);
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
    assert.match(dash.meta, facts.admin ? /管理员权限 · 明细完整$/ : /普通权限 · 部分明细不可用$/);
    assert.equal(dash.notice, facts.admin === false);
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

    // Count the page's live calls at the bridge, where the page lets us.
    const counted = await app.run(`
      const bridge = window.__velmarBridge;
      if (!bridge || Object.isFrozen(bridge)) return false;
      const invoke = bridge.invoke.bind(bridge);
      window.__live = { open: 0, most: 0, calls: 0 };
      bridge.invoke = (cmd, args) => {
        if (cmd !== "live_snapshot") return invoke(cmd, args);
        const live = window.__live;
        live.calls++; live.open++; live.most = Math.max(live.most, live.open);
        return invoke(cmd, args).finally(() => { live.open--; });
      };
      return true;`);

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
    // A fresh history gathers about one sample a second.
    assert.ok(later <= Math.ceil((Date.now() - start) / 1000) + 2, `${later} samples`);
    if (counted) {
      const live = await app.run("return window.__live");
      assert.equal(live.most, 1, JSON.stringify(live));
    } else {
      t.diagnostic("the bridge is frozen: live calls are not counted at the bridge here");
    }
  } finally {
    await app.stop();
  }
});
