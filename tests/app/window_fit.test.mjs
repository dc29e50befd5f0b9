// The window on a screen too small for its configured size: it opens as big as the screen allows
// and can still be made as small as the screen, so that every part of the page can be reached.
import { test } from "node:test";
import assert from "node:assert/strict";

import { startApp, until } from "./harness.mjs";

const rect = (app) => app.request("GET", `/session/${app.session}/window/rect`);

test("on screens lower or narrower than 1180 × 800 the window fits the screen", async () => {
  const cases = [
    // A 1366 × 768 laptop: too low.
    { screen: "1366x768x24", opens: [1180, 768], least: [980, 700] },
    // Too low for the least height as well, and too narrow.
    { screen: "960x640x24", opens: [960, 640], least: [960, 640] },
  ];
  for (const c of cases) {
    const app = await startApp({ screen: c.screen });
    try {
      await app.waitForPage();
      const first = await until("the window's size", async () => {
        const r = await rect(app);
        return r.width > 0 && r;
      });
      assert.deepEqual([first.width, first.height], c.opens, c.screen);
      await app.request("POST", `/session/${app.session}/window/rect`, { width: 300, height: 200 }).catch(() => {});
      const least = await until("the window to settle", async () => {
        const r = await rect(app);
        return (r.width !== first.width || r.height !== first.height || c.opens.join() === c.least.join()) && r;
      });
      assert.deepEqual([least.width, least.height], c.least, c.screen);
      assert.equal(await app.close(), 0);
    } finally {
      await app.stop();
    }
  }
});
