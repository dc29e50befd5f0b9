// Stand-in for the shell's clipboard interface until the shell's module lands.
import { invoke } from "./core";

export function writeText(text: string): Promise<void> {
  return invoke<void>("plugin:clipboard-manager|write_text", { text });
}
