// Runs the real program under its own Xvfb, driven by WebKitWebDriver. Each `startApp` gets a
// fresh X server, driver port and temporary folder, so tests may run in parallel.
//
//   const app = await startApp({ args: [], env: { PATH: ... } });
//   await app.waitForPage();            // the start page has loaded and its code run
//   await app.run("return document.title");
//   await app.runAsync("const [done] = arguments.slice(-1); ...");
//   await app.invoke("app_info");        // through the page's own core module
//   const code = await app.close();      // closes the window, answers the exit code
//   await app.stop();                    // always, in a finally block
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync, symlinkSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const program = process.env.VELMAR_APP;
export const pageDist = process.env.VELMAR_PAGE_DIST;
export const driverPath = process.env.VELMAR_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function until(what, probe, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const v = await probe();
      if (v) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ""}`);
    await sleep(100);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Xvfb picks a free display itself and names it on the given descriptor; its screen is `screen`
// (width x height x depth).
export function startXvfb(screen = "1600x1000x24") {
  return new Promise((resolve, reject) => {
    const x = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    });
    let text = "";
    x.once("error", reject);
    x.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve({ display: `:${text.trim()}`, stop: () => x.kill() });
    });
    x.once("exit", (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
}

// The names of every file of the page build, as URL paths.
export function pageFiles() {
  const out = [];
  const walk = (dir, prefix) => {
    for (const e of readdirSync(dir, { withFileTypes: true })) {
      if (e.isDirectory()) walk(join(dir, e.name), `${prefix}${e.name}/`);
      else out.push(`${prefix}${e.name}`);
    }
  };
  walk(pageDist, "/");
  return out;
}

export async function startApp({ args = [], env = {}, screen } = {}) {
  const work = mkdtempSync(join(tmpdir(), "velmar-app-test-"));
  const exitFile = join(work, "exit-code");
  const x = await startXvfb(screen);
  const port = await freePort();
  const requestLog = join(work, "requests");
  const driver = spawn(driverPath, [`--port=${port}`], {
    env: {
      ...process.env,
      DISPLAY: x.display,
      WAYLAND_DISPLAY: "",
      VELMAR_TEST_REQUEST_LOG: requestLog,
      VELMAR_TEST_OPENED: join(work, "opened"),
      ...env,
    },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let driverLog = "";
  driver.stderr.on("data", (d) => (driverLog += d));
  const base = `http://127.0.0.1:${port}`;

  async function request(method, path, body) {
    const res = await fetch(base + path, {
      method,
      headers: body ? { "content-type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const json = await res.json();
    if (!res.ok) {
      const v = json.value ?? {};
      throw new Error(`${method} ${path}: ${v.error} ${v.message}`);
    }
    return json.value;
  }

  const app = {
    work,
    display: x.display,
    session: undefined,
    request,
    // The program's process id, once WebKitWebDriver has started it.
    pid() {
      return existsSync(`${exitFile}.pid`) ? Number(readFileSync(`${exitFile}.pid`, "utf8")) : undefined;
    },
    async stop() {
      try {
        if (app.session) await request("DELETE", `/session/${app.session}`).catch(() => {});
      } finally {
        if (existsSync(`${exitFile}.pid`)) {
          try {
            process.kill(Number(readFileSync(`${exitFile}.pid`, "utf8")), "SIGKILL");
          } catch {
            // already ended
          }
        }
        driver.kill();
        x.stop();
        // The wrapper may still be writing the exit code as it ends.
        await sleep(200);
        rmSync(work, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
      }
    },
    // Every request our scheme answered, as { status, path }, in order.
    requests() {
      if (!existsSync(requestLog)) return [];
      return readFileSync(requestLog, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((line) => ({ status: Number(line.slice(0, 3)), path: line.slice(4) }));
    },
    // What the opener's test double was asked to open, one address or path a line.
    opened() {
      const f = join(work, "opened");
      return existsSync(f) ? readFileSync(f, "utf8").split("\n").filter(Boolean) : [];
    },
    exitCode() {
      return existsSync(exitFile) ? Number(readFileSync(exitFile, "utf8")) : undefined;
    },
    run(script, ...scriptArgs) {
      return request("POST", `/session/${app.session}/execute/sync`, { script, args: scriptArgs });
    },
    runAsync(script, ...scriptArgs) {
      return request("POST", `/session/${app.session}/execute/async`, { script, args: scriptArgs });
    },
    async waitForPage() {
      // The start page's frame comes before the page's code, which has run once it has set the
      // page's icon: only then do its buttons answer.
      await until("the start page", async () =>
        (await app.run("return document.readyState")) === "complete" &&
        (await app.run("return !!document.getElementById('root')")) &&
        (await app.run("return !!document.head.querySelector('link[rel=\"icon\"]')")),
      );
    },
    // Calls the page-side core module of the build, as the page itself does. Resolves with
    // { ok, value } or { ok: false, error }.
    async invoke(cmd, args = {}) {
      return app.runAsync(
        `const [file, cmd, args, done] = arguments;
         import(file).then((core) => core.invoke(cmd, args))
           .then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
        moduleUrl("core"),
        cmd,
        args,
      );
    },
    // Closes the window through WebDriver and answers the program's exit code.
    async close() {
      await request("DELETE", `/session/${app.session}/window`).catch(() => {});
      await until("the program to end", () => app.exitCode() !== undefined);
      return app.exitCode();
    },
    driverLog: () => driverLog,
  };

  try {
    await until("WebKitWebDriver", async () => (await fetch(`${base}/status`)).ok, 10000);
    const created = await request("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": {
            binary: join(here, "run_app.sh"),
            args: [exitFile, program, ...args],
          },
        },
      },
    });
    app.session = created.sessionId;
    await request("POST", `/session/${app.session}/timeouts`, { script: 15000 });
  } catch (e) {
    await app.stop();
    throw new Error(`${e.message}\n${driverLog}`);
  }
  return app;
}

// The URL of an on-demand module of the page build by its stem (core, window, clipboard, …).
export function moduleUrl(stem) {
  const file = pageFiles().find((f) => new RegExp(`^/assets/${stem}-[\\w-]{8}\\.js$`).test(f));
  if (!file) throw new Error(`no module ${stem} in the page build`);
  return `velmar://localhost${file}`;
}

// Runs the program without a display; answers its exit code and standard error.
export function runWithoutDisplay(args = []) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    delete env.WEBKIT_INSPECTOR_SERVER;
    const p = spawn(program, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    let stderr = "";
    let stdout = "";
    p.stdout.on("data", (d) => (stdout += d));
    p.stderr.on("data", (d) => (stderr += d));
    p.once("error", reject);
    p.once("exit", (code, signal) => resolve({ code, signal, stderr, stdout }));
  });
}

// A folder holding only `powershell`, the runner's stand-in, and the environment that puts it
// on PATH writing the collector fixture as its report. Remove the folder when done.
export function standInPowerShell() {
  const root = join(here, "../..");
  const dir = mkdtempSync(join(tmpdir(), "velmar-page-ps-"));
  symlinkSync(join(root, "tests/scan/stand_in_powershell"), join(dir, "powershell"));
  return {
    dir,
    env: {
      PATH: `${dir}:/usr/bin:/bin`,
      STAND_IN_MODE: "ok",
      STAND_IN_SCRIPT: process.env.VELMAR_COLLECTOR,
      STAND_IN_FIXTURE: join(root, "tests/scan/fixtures/report.json"),
    },
  };
}
