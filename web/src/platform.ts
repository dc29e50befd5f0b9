// The one module through which the page reaches native code. Each shell
// interface is its own on-demand file, loaded the first time it is needed
// and reused afterwards.
import type { AppInfo, LiveSnapshot, ScanResult } from "./types";

type Loader<T> = () => Promise<T>;

// A failed load is forgotten so that the next call tries again.
function onDemand<T>(load: Loader<T>): Loader<T> {
  let pending: Promise<T> | undefined;
  return () => {
    pending ??= load().catch((e: unknown) => {
      pending = undefined;
      throw e;
    });
    return pending;
  };
}

const loadCore = onDemand(() => import("./shell/core"));
const loadWindow = onDemand(() => import("./shell/window"));
const loadOpener = onDemand(() => import("./shell/opener"));
const loadClipboard = onDemand(() => import("./shell/clipboard"));
const loadDialog = onDemand(() => import("./shell/dialog"));

let desktop = false;

/** Decides once per page load whether the page runs inside the desktop shell. */
export async function detectDesktop(): Promise<boolean> {
  try {
    desktop = typeof window !== "undefined" && (await loadCore()).isShell();
  } catch {
    desktop = false;
  }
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

export function fetchScan(): Promise<ScanResult> {
  return invokeCommand<ScanResult>("scan_all");
}

export function fetchLiveSnapshot(): Promise<LiveSnapshot> {
  return invokeCommand<LiveSnapshot>("live_snapshot");
}

export function fetchAppInfo(): Promise<AppInfo> {
  return invokeCommand<AppInfo>("app_info");
}

export async function relaunchElevated(): Promise<void> {
  await invokeCommand<null>("relaunch_elevated");
}

export async function openExternal(url: string): Promise<void> {
  const opener = await loadOpener();
  await opener.openUrl(url);
}

export async function copyText(text: string): Promise<void> {
  const clipboard = await loadClipboard();
  await clipboard.writeText(text);
}

export interface SaveTextOptions {
  defaultName: string;
  content: string;
  filterName?: string;
  extensions?: string[];
}

/** Asks for a path with the save dialog and writes the text there; null when cancelled. */
export async function saveTextFile(options: SaveTextOptions): Promise<string | null> {
  const { defaultName, content, filterName = "文本文件", extensions = ["txt"] } = options;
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
