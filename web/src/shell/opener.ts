// Opens an address with the system's default handler (mailto:, tel:, http: and https: only).
import { invoke } from "./core";

export async function openUrl(url: string): Promise<void> {
  await invoke<null>("plugin:opener|open_url", { url });
}
