// Closing the window while a scan runs leaves nothing of it behind: the collector the runner
// started (here the stand-in PowerShell, hanging as a stuck scan does, with a child of its own)
// is ended with everything it started, and its run folder with the script is gone from the
// temporary folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { standInPowerShell, startApp, until } from "./harness.mjs";

const runFolders = (dir) => readdirSync(dir).filter((name) => name.startsWith("velmar-envcheck-"));

// A process that has ended but whose parent has not yet collected it counts as ended.
function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

test("closing the window during a scan ends the collector and removes its run folder", async () => {
  const ps = standInPowerShell();
  const temp = mkdtempSync(join(tmpdir(), "velmar-scan-end-"));
  const pidsFile = join(temp, "collector.pids");
  const app = await startApp({
    env: { ...ps.env, STAND_IN_MODE: "hang", STAND_IN_PIDS: pidsFile, TMPDIR: temp },
  });
  try {
    await app.waitForPage();
    // The page's first scan is under way once the stand-in has noted itself and its child.
    const pids = await until("the collector", () =>
      existsSync(pidsFile) && readFileSync(pidsFile, "utf8").trim().split(" ").map(Number),
    );
    assert.equal(runFolders(temp).length, 1);
    assert.equal(await app.close(), 0);
    assert.deepEqual(runFolders(temp), []);
    for (const pid of pids) {
      await until(`process ${pid} to end`, () => !running(pid), 5000);
    }
  } finally {
    await app.stop();
    rmSync(ps.dir, { recursive: true, force: true });
    rmSync(temp, { recursive: true, force: true });
  }
});
