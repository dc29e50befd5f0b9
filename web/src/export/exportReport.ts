// Export of the report on screen: the page builds the text, the save dialog
// picks the path and write_text_file writes it (in preview the browser
// downloads it instead).
import type { AppInfo, ScanResult } from "../types";
import { errorText, saveTextFile } from "../platform";
import { renderHtmlReport } from "./renderHtml";
import { renderJsonReport } from "./renderJson";

export type ExportKind = "html" | "json";

export interface ExportOutcome {
  message: string;
  tone: "ok" | "err";
}

const FILTERS: Record<ExportKind, string> = { html: "HTML 报告", json: "JSON 数据" };

const two = (n: number) => String(n).padStart(2, "0");

/** "Velmar环境检测报告-YYYYMMDD-HHMM.ext" in local time. */
export function reportFileName(extension: string, now: Date = new Date()): string {
  const date = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}`;
  return `Velmar环境检测报告-${date}-${two(now.getHours())}${two(now.getMinutes())}.${extension}`;
}

export async function exportReport(kind: ExportKind, scan: ScanResult | null, info: AppInfo | null): Promise<ExportOutcome> {
  if (!scan) return { message: "还没有可导出的扫描结果", tone: "err" };
  try {
    const defaultName = reportFileName(kind);
    const content = kind === "html" ? renderHtmlReport(scan, info) : renderJsonReport(scan);
    const path = await saveTextFile({ defaultName, content, filterName: FILTERS[kind], extensions: [kind] });
    return path ? { message: `报告已导出：${path}`, tone: "ok" } : { message: "已取消导出", tone: "ok" };
  } catch (error) {
    return { message: `导出失败：${errorText(error)}`, tone: "err" };
  }
}
