// Stand-in for the shell's dialog interface until the shell's module lands.
import { invoke } from "./core";

export interface SaveOptions {
  defaultPath?: string;
  filters?: { name: string; extensions: string[] }[];
}

export function save(options: SaveOptions): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { options });
}
