// The page in the real program: its first scan through the runner, with the stand-in
// PowerShell writing a fixture report, with the real script on the fake Windows, and without
// any PowerShell at all.
import { test } from "node:test";
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { standInPowerShell, startApp, until } from "./harness.mjs";

const root = fileURLToPath(new URL("../..", import.meta.url));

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
    // The page's two faces come after the first frame, in this engine too.
    const faces = `return [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family.replace(/"/g, "")).sort().join()`;
    await until("the page faces", async () => (await app.run(faces)) === "Ma Shan Zheng,ZCOOL XiaoWei");
  } finally {
    await app.stop();
    rmSync(ps.dir, { recursive: true, force: true });
  }
});

test("with the fake Windows the real script's report reaches the page", async () => {
  const app = await startApp({
    env: {
      PATH: `${join(root, "dev/fake-windows")}:/usr/bin:/bin`,
      VELMAR_FAKE_MACHINE: join(root, "tests/machines/sample.json"),
    },
  });
  try {
    await app.waitForPage();
    const state = await until(
      "the report",
      async () => {
        const s = await app.run(frameState);
        return (s.panel || s.error) && s;
      },
      60000,
    );
    assert.equal(state.error, null);
    assert.equal(state.panel, "panel-dashboard");
    assert.equal(state.skeleton, false);

    // The report the page holds is the script's: its frame and the sample machine's name.
    const scan = await app.invoke("scan_all");
    assert.equal(scan.ok, true, scan.error);
    assert.equal(scan.value.meta.collectorVersion, "1.1.0");
    assert.equal(scan.value.system.hostname, "LAPTOP-7Q2M4K");
    // The sample laptop runs elevated: nothing more to gain.
    assert.equal(scan.value.meta.elevationGains.length, 0);
  } finally {
    await app.stop();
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
