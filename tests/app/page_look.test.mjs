// The page as a person sees it in the real window: glass that stays readable without GPU
// acceleration, the score card's date whole on its first line, fact cards that keep their
// element when they change column, and a page width that never jumps.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, rmSync } from "node:fs";

import { standInPowerShell, startApp, until } from "./harness.mjs";

// Without a render node the shell draws without acceleration (this machine's Xvfb has none).
const accelerated = existsSync("/dev/dri") && readdirSync("/dev/dri").some((n) => n.startsWith("renderD"));

async function withReport(body) {
  const ps = standInPowerShell();
  const app = await startApp({ env: ps.env });
  try {
    await app.waitForPage();
    await until("the report", () => app.run("return !!document.querySelector('.score-card__meta')"), 60000);
    await body(app);
  } finally {
    await app.stop();
    rmSync(ps.dir, { recursive: true, force: true });
  }
}

async function resize(app, width, height) {
  await app.request("POST", `/session/${app.session}/window/rect`, { width, height });
  await until(`the page at ${width}×${height}`, async () => {
    const [w, h] = await app.run("return [innerWidth, innerHeight]");
    return w === width && h === height;
  });
}

// The scroll bar's width beside the page: the same in every state, never 0.
const gutter = (app) => app.run("return innerWidth - document.documentElement.clientWidth");

const openAbout = async (app) => {
  await app.run("document.querySelector('.app-footer__about').click()");
  await until("the about panel", () => app.run("return !!document.querySelector('.about-modal')"));
};
const closeAbout = async (app) => {
  await app.run("document.querySelector('.about-modal__close').click()");
  await until("the panel to go", async () => !(await app.run("return !!document.querySelector('.modal-backdrop')")));
};

test("glass surfaces: opaque without acceleration, blurred with it", async () => {
  await withReport(async (app) => {
    assert.equal(await app.run("return document.documentElement.classList.contains('unaccelerated')"), !accelerated);
    await app.run("document.querySelector('.config-line button').click()");
    await until("a toast", () => app.run("return !!document.querySelector('.toast')"));
    await openAbout(app);
    const surfaces = await app.run(`
      return ['.titlebar', '.app-header', '.toast', '.about-modal', '.score-card'].map((s) => {
        const style = getComputedStyle(document.querySelector(s));
        // rgba(r, g, b, a) or color(srgb r g b / a); without an alpha the colour is opaque.
        const alpha = /rgba\\([^)]*,\\s*([\\d.]+)\\)|\\/\\s*([\\d.]+)\\s*\\)/.exec(style.backgroundColor);
        return { s, bg: style.backgroundColor, filter: style.webkitBackdropFilter || style.backdropFilter, alpha: alpha ? Number(alpha[1] ?? alpha[2]) : 1 };
      });`);
    for (const { s, bg, filter, alpha } of surfaces) {
      if (accelerated) {
        assert.match(filter, /blur/, s);
      } else {
        assert.equal(filter, "none", s);
        // The bars and the panel carry text over text: fully opaque. Cards take the solid glass.
        if (s !== ".score-card") assert.equal(alpha, 1, `${s}: ${bg}`);
      }
    }
  });
});

test("the score card's meta: two lines, the date and time whole on the first, beside the portrait", async () => {
  await withReport(async (app) => {
    for (const [width, height] of [[1180, 800], [980, 700]]) {
      await resize(app, width, height);
      // The widest line the collector's 20-second limit allows, and the one on screen.
      for (const seconds of [null, "88.8"]) {
        const seen = await app.run(
          `const meta = document.querySelector('.score-card__meta');
           const node = [...meta.childNodes].find((n) => n.nodeType === 3 && /^\\d+\\.\\d$/.test(n.nodeValue));
           const shown = node.nodeValue;
           if (arguments[0]) node.nodeValue = arguments[0];
           const box = meta.getBoundingClientRect();
           const when = meta.querySelector('.nowrap');
           const lines = Math.round(box.height / parseFloat(getComputedStyle(meta).lineHeight));
           const parts = when.getClientRects();
           const portrait = document.querySelector('.score-card__portrait').getBoundingClientRect();
           const out = { lines, parts: parts.length, firstLine: Math.abs(parts[0].top - box.top) < 4,
             clear: parts[0].right <= portrait.left, text: meta.innerText };
           node.nodeValue = shown;
           return out;`,
          seconds,
        );
        assert.deepEqual(
          { lines: seen.lines, parts: seen.parts, firstLine: seen.firstLine, clear: seen.clear },
          { lines: 2, parts: 1, firstLine: true, clear: true },
          `${width}×${height}: ${seen.text}`,
        );
      }
    }
  });
});

test("fact cards that change column keep their element and do not enter again", async () => {
  await withReport(async (app) => {
    await resize(app, 1180, 800);
    const cards = "[...document.querySelectorAll('.cards-grid .glass-card')]";
    await until("the cards' entry to end", async () => (await app.run(`return ${cards}.every((c) => c.getAnimations().length === 0)`)));
    await app.run(`${cards}.forEach((c, i) => (c.dataset.seen = String(i)))`);
    const layouts = new Set();
    for (const [width, height] of [[1170, 800], [1160, 800], [1000, 700], [1180, 800]]) {
      await resize(app, width, height);
      await new Promise((r) => setTimeout(r, 300));
      const seen = await app.run(
        `return ${cards}.map((c) => ({ seen: c.dataset.seen, entering: c.getAnimations().length, left: Math.round(c.getBoundingClientRect().left) }))`,
      );
      assert.deepEqual(
        seen.map((c) => [c.seen, c.entering]),
        seen.map((_, i) => [String(i), 0]),
        `${width}×${height}`,
      );
      layouts.add(seen.map((c) => c.left).join(" "));
    }
    assert.ok(layouts.size > 1, "no card changed column");
  });
});

test("the page's width stays: with the report, with the about panel open, and on the error card", async () => {
  let widths = [];
  await withReport(async (app) => {
    await resize(app, 1180, 800);
    widths.push(await gutter(app));
    await app.run("window.scrollTo(0, 300)");
    await openAbout(app);
    widths.push(await gutter(app));
    // The page behind stays where it was.
    await app.run("window.scrollBy(0, 200)");
    await until("the page held", async () => (await app.run("return scrollY")) === 300);
    await closeAbout(app);
    widths.push(await gutter(app));
  });
  const app = await startApp({ env: { PATH: "/usr/bin:/bin" } });
  try {
    await app.waitForPage();
    await until("the error card", () => app.run("return !!document.querySelector('.error-card')"), 60000);
    widths.push(await gutter(app));
  } finally {
    await app.stop();
  }
  assert.ok(widths[0] > 0, `gutter ${widths[0]}`);
  assert.deepEqual(widths, widths.map(() => widths[0]));
});
