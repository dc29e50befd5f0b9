// The native save dialog: the chosen path, or null when the user cancelled.
import { invoke } from "./core";

export interface SaveOptions {
  defaultPath?: string;
  filters?: { name: string; extensions: string[] }[];
}

export function save(options: SaveOptions): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", {
    defaultPath: options.defaultPath,
    filters: options.filters,
  });
}
