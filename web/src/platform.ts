// The one module through which the page reaches native code. Each shell
// interface is its own on-demand file, loaded the first time it is needed
// and reused afterwards. Outside the shell (a plain browser) every wrapper
// takes its preview branch, fed by the on-demand demo module.
import type { AppInfo, LiveSnapshot, ScanResult } from "./types";
import { FALLBACK_VERSION, HomepageUrl, MAKER_NAME, PRODUCT_NAME } from "./settings";
import { onDemand } from "./lib/onDemand";


const loadCore = onDemand(() => import("./shell/core"));
const loadWindow = onDemand(() => import("./shell/window"));
const loadOpener = onDemand(() => import("./shell/opener"));
const loadClipboard = onDemand(() => import("./shell/clipboard"));
const loadDialog = onDemand(() => import("./shell/dialog"));
const loadSample = onDemand(() => import("./sample"));

let desktop = false;

/**
 * Decides whether the page runs inside the desktop shell: the shell injects
 * its command bridge before the page's scripts run. Called once at start.
 */
export function detectDesktop(): boolean {
  desktop = typeof window !== "undefined" && (window as { __velmarBridge?: unknown }).__velmarBridge !== undefined;
  return desktop;
}

export function isDesktop(): boolean {
  return desktop;
}

/** The display text of any failure. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  try {
    const json = JSON.stringify(error);
    if (typeof json === "string") return json;
  } catch {
    // not serialisable: fall back to the plain text form below
  }
  try {
    return String(error);
  } catch {
    return Object.prototype.toString.call(error);
  }
}

export async function invokeCommand<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const core = await loadCore();
  return core.invoke<T>(name, args);
}

export async function fetchScan(): Promise<ScanResult> {
  if (!desktop) return (await loadSample()).mockScan();
  return invokeCommand<ScanResult>("scan_all");
}

export async function fetchLiveSnapshot(): Promise<LiveSnapshot> {
  if (!desktop) return (await loadSample()).mockLive();
  return invokeCommand<LiveSnapshot>("live_snapshot");
}

export async function fetchAppInfo(): Promise<AppInfo> {
  if (!desktop) {
    return { name: PRODUCT_NAME, version: FALLBACK_VERSION, author: MAKER_NAME, homepage: HomepageUrl, buildDate: new Date().toISOString() };
  }
  return invokeCommand<AppInfo>("app_info");
}

export async function relaunchElevated(): Promise<void> {
  if (!desktop) {
    window.alert("浏览器预览模式：这里会以管理员身份重启桌面程序。");
    return;
  }
  await invokeCommand<null>("relaunch_elevated");
}

export async function openExternal(url: string): Promise<void> {
  if (!desktop) {
    window.open(url, "_blank", "noopener");
    return;
  }
  const opener = await loadOpener();
  await opener.openUrl(url);
}

export async function copyText(text: string): Promise<void> {
  if (!desktop) {
    if (!navigator.clipboard) throw new Error("clipboard unavailable");
    await navigator.clipboard.writeText(text);
    return;
  }
  const clipboard = await loadClipboard();
  await clipboard.writeText(text);
}

export interface SaveTextOptions {
  defaultName: string;
  content: string;
  filterName?: string;
  extensions?: string[];
}

// Long enough for the browser to have taken the download over; revoking at
// once can drop it.
const DOWNLOAD_URL_LIFETIME_MS = 10_000;

function download(name: string, content: string): void {
  const url = URL.createObjectURL(new Blob([content], { type: "text/plain;charset=utf-8" }));
  const link = document.createElement("a");
  // eslint-disable-next-line velmar/no-markup-from-data -- an object URL of the page's own blob
  link.href = url;
  link.download = name;
  link.style.display = "none";
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFETIME_MS);
  }
}

/** Asks for a path with the save dialog and writes the text there; null when cancelled. */
export async function saveTextFile(options: SaveTextOptions): Promise<string | null> {
  const { defaultName, content, filterName = "文本文件", extensions = ["txt"] } = options;
  if (!desktop) {
    download(defaultName, content);
    return defaultName;
  }
  const dialog = await loadDialog();
  const path = await dialog.save({ defaultPath: defaultName, filters: [{ name: filterName, extensions }] });
  if (path === null || path === undefined || path === "") return null;
  await invokeCommand<null>("write_text_file", { path, content });
  return path;
}

export type WindowAction = "minimize" | "toggleMaximize" | "close";

export async function windowAction(action: WindowAction): Promise<void> {
  if (!desktop) return;
  try {
    const win = (await loadWindow()).getCurrentWindow();
    await win[action]();
  } catch {
    // a window action that fails changes nothing the page could show
  }
}
