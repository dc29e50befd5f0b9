// The page's only door to the native side: the bridge that the shell injects into our own top
// frame before the page runs. Each call is answered once, with the JSON text of the value
// (parsed here, so the order of keys survives) or with one error string.

type Bridge = { invoke(cmd: string, args: Record<string, unknown>): Promise<string> };

function bridge(): Bridge | undefined {
  return typeof window === "undefined"
    ? undefined
    : (window as { __velmarBridge?: Bridge }).__velmarBridge;
}

export function isShell(): boolean {
  return bridge() !== undefined;
}

/** Resolves with the command's value; rejects with the error string. */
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
