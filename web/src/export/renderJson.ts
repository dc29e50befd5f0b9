// The report exactly as scan_all answered it: the reply was parsed without
// reordering, so keys keep the reply's order and absent values stay null.
import type { ScanResult } from "../types";

export function renderJsonReport(scan: ScanResult): string {
  return JSON.stringify(scan, null, 2);
}
