// Serves the built page to Debian's Chromium the way the shell does (every
// file from the build, by path, with its content type; anything else is
// refused and recorded) and puts a fake bridge in place before the page
// runs. Tests answer the page's calls one by one.
import { readFileSync, existsSync, statSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";

export const ORIGIN = "http://velmar.localhost";
export const DIST = fileURLToPath(new URL("../../dist/", import.meta.url));

export const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".webp": "image/webp",
  ".woff2": "font/woff2",
};

/** A value (sent as its JSON text), a reply text as the shell would send it, or an error. */
export type Answer = { value: unknown } | { raw: string } | { error: unknown };

export interface OpenOptions {
  hash?: string;
  /** Commands answered at once, every time they are called. */
  auto?: Record<string, Answer>;
  reducedMotion?: boolean;
  fakeClock?: boolean;
  /** A script run in the page before the page's own, after the fake bridge. */
  initScript?: string;
  /** False: the page as the window shows it before any of its scripts has run. */
  scripts?: boolean;
}

export interface Opened {
  page: Page;
  context: BrowserContext;
  /** Requests for anything that is not a file of the build. */
  outside: string[];
  /** Build files that were asked for and missing (404). */
  missing: string[];
  /** Build files served, by URL path, in order. */
  served: string[];
  pageErrors: string[];
  close(): Promise<void>;
}

export async function launch(): Promise<Browser> {
  if (!existsSync(join(DIST, "index.html"))) throw new Error("web/dist is missing: run `npm run build` first");
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

// The page-side half of the fake bridge. It replaces what the shell injects.
function installFakeBridge(auto: Record<string, Answer>) {
  type Pending = { cmd: string; args: unknown; resolve: (v: string) => void; reject: (e: unknown) => void };
  const fake = {
    calls: [] as { cmd: string; args: unknown }[],
    pending: [] as Pending[],
    auto,
  };
  (window as unknown as { __fake: typeof fake }).__fake = fake;
  (window as unknown as { __velmarBridge: unknown }).__velmarBridge = {
    invoke(cmd: string, args: unknown) {
      fake.calls.push({ cmd, args });
      const a = fake.auto[cmd];
      if (a) {
        if ("raw" in a) return Promise.resolve(a.raw);
        return "value" in a ? Promise.resolve(JSON.stringify(a.value ?? null)) : Promise.reject(a.error);
      }
      return new Promise<string>((resolve, reject) => fake.pending.push({ cmd, args, resolve, reject }));
    },
  };
}

export async function openPage(browser: Browser, options: OpenOptions = {}): Promise<Opened> {
  const context = await browser.newContext({
    viewport: { width: 1180, height: 800 },
    javaScriptEnabled: options.scripts ?? true,
    reducedMotion: options.reducedMotion ? "reduce" : "no-preference",
    locale: "zh-CN",
    timezoneId: "Asia/Shanghai",
  });
  const outside: string[] = [];
  const missing: string[] = [];
  const served: string[] = [];
  const pageErrors: string[] = [];

  await context.route("**/*", async (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== ORIGIN) {
      outside.push(url.href);
      return route.abort("blockedbyclient");
    }
    const rel = normalize(decodeURIComponent(url.pathname)).replace(/^\/+/, "");
    const file = join(DIST, rel);
    if (!file.startsWith(DIST) || !existsSync(file) || !statSync(file).isFile()) {
      missing.push(url.pathname);
      return route.fulfill({ status: 404, body: "" });
    }
    served.push(url.pathname);
    return route.fulfill({
      status: 200,
      headers: { "content-type": TYPES[extname(file)] ?? "application/octet-stream" },
      body: readFileSync(file),
    });
  });

  const defaults: Record<string, Answer> = {
    app_info: {
      value: { name: "Velmar · 环境检测", version: "9.8.7", author: "Tarnwell", homepage: "https://tarnwell.dev/", buildDate: "2026-10-19" },
    },
  };
  await context.addInitScript(installFakeBridge, { ...defaults, ...options.auto });
  if (options.initScript) await context.addInitScript(options.initScript);

  const page = await context.newPage();
  page.on("pageerror", (e) => pageErrors.push(String(e)));
  if (options.fakeClock) {
    // A paused clock: page time moves only when a test runs it forward.
    const start = Date.UTC(2026, 0, 5, 9, 0, 0);
    await page.clock.install({ time: start });
    await page.clock.pauseAt(start + 1000);
  }
  await page.goto(`${ORIGIN}/index.html${options.hash ?? ""}`);
  // The page's code comes after the first frame; it has run once it has set the page's icon.
  if (options.scripts !== false) await page.locator('head link[rel="icon"]').waitFor({ state: "attached" });
  return { page, context, outside, missing, served, pageErrors, close: () => context.close() };
}

export function calls(page: Page, cmd?: string): Promise<{ cmd: string; args: unknown }[]> {
  return page.evaluate(
    (c) => (window as unknown as { __fake: { calls: { cmd: string; args: unknown }[] } }).__fake.calls.filter((x) => !c || x.cmd === c),
    cmd,
  );
}

/** Answers the oldest pending call of `cmd`, waiting for it to be made. */
export async function answer(page: Page, cmd: string, a: Answer): Promise<void> {
  await page.waitForFunction(
    (c) => (window as unknown as { __fake: { pending: { cmd: string }[] } }).__fake.pending.some((p) => p.cmd === c),
    cmd,
  );
  await page.evaluate(
    ({ c, a }) => {
      const fake = (window as unknown as { __fake: { pending: { cmd: string; resolve(v: string): void; reject(e: unknown): void }[] } }).__fake;
      const i = fake.pending.findIndex((p) => p.cmd === c);
      const [p] = fake.pending.splice(i, 1);
      if ("raw" in a) p.resolve(a.raw);
      else if ("value" in a) p.resolve(JSON.stringify(a.value ?? null));
      else p.reject(a.error);
    },
    { c: cmd, a },
  );
}

/** Makes later calls of `cmd` answer at once. */
export function setAuto(page: Page, cmd: string, a: Answer | undefined): Promise<void> {
  return page.evaluate(
    ({ c, a }) => {
      const fake = (window as unknown as { __fake: { auto: Record<string, unknown> } }).__fake;
      if (a) fake.auto[c] = a;
      else delete fake.auto[c];
    },
    { c: cmd, a },
  );
}

/**
 * One Chromium per test file; `withPage` opens a fresh context for each
 * case and checks that the page threw nothing.
 */
export function useBrowser(hooks: { beforeAll(fn: () => Promise<void>): void; afterAll(fn: () => Promise<void>): void }) {
  let browser: Browser | undefined;
  hooks.beforeAll(async () => {
    browser = await launch();
  });
  hooks.afterAll(async () => {
    await browser?.close();
  });
  return async function withPage(options: OpenOptions, body: (o: Opened) => Promise<void>) {
    if (!browser) throw new Error("browser not started");
    const opened = await openPage(browser, options);
    try {
      await body(opened);
      if (opened.pageErrors.length) throw new Error(`page errors: ${opened.pageErrors.join("; ")}`);
    } finally {
      await opened.close();
    }
  };
}

export const panel = (page: Page) => page.locator('[role="tabpanel"]');
export const selectedTab = (page: Page) => page.locator('[role="tab"][aria-selected="true"]').getAttribute("id");
export const rescanButton = (page: Page) => page.getByRole("button", { name: /重新扫描|扫描中…/ });
/**
 * Waits until the page runs: it has asked for its first scan, so its keys and timers are live.
 * The start page shows the frame and the skeleton before that.
 */
export const started = (page: Page) =>
  page.waitForFunction(() => (window as unknown as { __fake: { calls: { cmd: string }[] } }).__fake.calls.some((c) => c.cmd === "scan_all"));
/** Gives the page a moment to make any call it would wrongly make. */
export const settle = (page: Page) => page.waitForTimeout(150);
