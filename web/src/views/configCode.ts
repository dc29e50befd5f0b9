// The one-line configuration summary of the dashboard, and the copy that
// works without the shell's clipboard.
import { focusBack } from "../lib/focus";
import { formatBytes } from "../lib/formatters";
import type { ScanResult } from "../types";

const noSpace = (text: string) => text.replace(/\s+/g, "");
const filled = (text: string | null | undefined): text is string => typeof text === "string" && text !== "";
const nonZero = (n: number | null | undefined): n is number => n !== null && n !== undefined && n !== 0;

export function configCode(scan: ScanResult): string {
  const cpu = scan.cpu?.brand ?? "";

  const module = Array.isArray(scan.memory?.modules) ? scan.memory.modules[0] : undefined;
  let memory = noSpace(formatBytes(scan.memory?.totalBytes));
  if (module && filled(module.type)) {
    memory += ` ${module.type}`;
    if (nonZero(module.speedMhz)) memory += `-${module.speedMhz}`;
  }

  const gpus = Array.isArray(scan.gpus) ? scan.gpus : [];
  const gpu = gpus.find((g) => g.discrete === true) ?? gpus[0];
  let graphics = "显卡未知";
  if (gpu) {
    graphics = (gpu.name ?? "").replace(/^(?:NVIDIA|AMD)\s+/i, "");
    if (nonZero(gpu.vramBytes)) graphics += ` ${noSpace(formatBytes(gpu.vramBytes))}`;
  }

  const board = scan.motherboard?.model ?? scan.motherboard?.vendor ?? "主板未知";

  const sys = scan.system;
  let system = sys?.caption ?? "";
  if (filled(sys?.displayVersion)) system += ` ${sys.displayVersion}`;
  if (filled(sys?.build)) system += `·${sys.build}`;

  return [cpu, memory, graphics, board, system].join(" / ");
}

/**
 * Copies through the document's copy command; true when it reported success. The copy needs a
 * selected text field, which takes the focus: it goes back to where it was, or it would fall to
 * the page body when the field is removed.
 */
export function copyTextFallback(text: string): boolean {
  let area: HTMLTextAreaElement | undefined;
  const focused = document.activeElement;
  try {
    area = document.createElement("textarea");
    area.value = text;
    area.readOnly = true;
    area.style.position = "fixed";
    area.style.top = "-1000px";
    area.style.left = "0";
    area.style.opacity = "0";
    document.body.append(area);
    area.select();
    area.setSelectionRange(0, text.length);
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    area?.remove();
    focusBack(focused);
  }
}
