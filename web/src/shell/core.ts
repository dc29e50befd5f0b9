// Minimal stand-in for the shell's command bridge, used until the shell's
// own module replaces this file. The shell injects its bridge before the
// page runs; outside the shell isShell() is false and invoke() rejects.

type Bridge = { invoke(cmd: string, args: Record<string, unknown>): Promise<string> };

function bridge(): Bridge | undefined {
  return (globalThis as { __velmarBridge?: Bridge }).__velmarBridge;
}

export function isShell(): boolean {
  return typeof window !== "undefined" && bridge() !== undefined;
}

export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const b = bridge();
  if (!b) throw "not running inside the shell";
  let text: string;
  try {
    text = await b.invoke(cmd, args);
  } catch (e) {
    throw e instanceof Error ? e.message : e;
  }
  return JSON.parse(text) as T;
}
