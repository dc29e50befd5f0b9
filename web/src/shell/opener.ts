// Stand-in for the shell's URL opener interface until the shell's module lands.
import { invoke } from "./core";

export function openUrl(url: string): Promise<void> {
  return invoke<void>("plugin:opener|open_url", { url });
}
