// The page in the real program: its first scan through the runner, with the stand-in
// PowerShell writing a fixture report, and without any PowerShell at all.
import { test } from "node:test";
import assert from "node:assert/strict";
import { rmSync } from "node:fs";

import { standInPowerShell, startApp, until } from "./harness.mjs";

const frameState = `
  const panel = document.querySelector('[role="tabpanel"]');
  const card = document.querySelector(".error-card__message");
  return {
    tabs: [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent),
    panel: panel ? panel.id : null,
    skeleton: !!document.querySelector(".skel-shell"),
    error: card ? card.textContent : null,
  };`;

test("with PowerShell on PATH the first scan completes and the frame shows the report's tabs", async () => {
  const ps = standInPowerShell();
  const app = await startApp({ env: ps.env });
  try {
    await app.waitForPage();
    const state = await until("the report", async () => {
      const s = await app.run(frameState);
      return (s.panel || s.error) && s;
    });
    assert.equal(state.error, null);
    assert.equal(state.panel, "panel-dashboard");
    assert.equal(state.skeleton, false);
    assert.deepEqual(state.tabs, ["体检", "环境", "兼容", "监控"]);
    assert.equal(await app.run("return document.querySelector('.app-footer').textContent.includes('v1.2.0')"), true);
  } finally {
    await app.stop();
    rmSync(ps.dir, { recursive: true, force: true });
  }
});

test("without PowerShell the error card shows the runner's message", async () => {
  const app = await startApp({ env: { PATH: "/usr/bin:/bin" } });
  try {
    await app.waitForPage();
    const state = await until("the error card", async () => {
      const s = await app.run(frameState);
      return (s.panel || s.error) && s;
    });
    assert.equal(state.panel, null);
    assert.match(state.error, /^无法启动 PowerShell（powershell）：.+/);
    assert.equal(await app.run("return document.querySelector('.error-card h2').textContent"), "扫描没有完成");
  } finally {
    await app.stop();
  }
});
