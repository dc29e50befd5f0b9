// Export of the report on screen. The HTML and JSON renderers arrive with
// the export work; until then the flow answers with its outcome text only.
import type { AppInfo, ScanResult } from "../types";

export type ExportKind = "html" | "json";

export interface ExportOutcome {
  message: string;
  tone: "ok" | "err";
}

export async function exportReport(kind: ExportKind, scan: ScanResult | null, _info: AppInfo | null): Promise<ExportOutcome> {
  if (!scan) return { message: "还没有可导出的扫描结果", tone: "err" };
  return { message: `导出失败：${kind.toUpperCase()} 导出尚未接入`, tone: "err" };
}
