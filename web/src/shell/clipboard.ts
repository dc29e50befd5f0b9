// The shell's clipboard. Window main is granted no clipboard operation, so in the program the
// write is refused with the shell's error and the page falls back to the webview's own copy.
import { invoke } from "./core";

export { Image } from "./image";

export async function writeText(text: string): Promise<void> {
  await invoke<null>("plugin:clipboard-manager|write_text", { text });
}
