import { AlertCircle, RefreshCw } from "lucide-react";
import { Button } from "./Button";
import { display, hand } from "../lib/faces";

/** What went wrong: the scan, loading the page's deferred file, or drawing the page. */
export type FaultKind = "scan" | "load" | "render";

/** The short Chinese name of a failed load of the deferred file, for the toasts too. */
export const LOAD_FAULT_TEXT = "页面文件没有载入";

// A scan's message is the collector's or the native side's own Chinese text; the other two come
// from the engine, in English: a Chinese lead says what happened and the engine's text follows.
const FAULTS: Record<FaultKind, { title: string; lead: string | null }> = {
  scan: { title: display("扫描没有完成"), lead: null },
  load: { title: display("页面没有载入完整"), lead: `扫描已经完成，但${LOAD_FAULT_TEXT}，结果暂时无法显示。点“重试”会重新载入页面。` },
  render: { title: display("页面显示出错"), lead: "显示这部分结果时页面出了错。" },
};

export function ScanErrorCard({ kind = "scan", message, onRetry }: { kind?: FaultKind; message: string; onRetry: () => void }) {
  const { title, lead } = FAULTS[kind];
  return (
    <section className="glass-card card-enter error-card" role="alert">
      <div className="error-card__tile" aria-hidden="true">
        <AlertCircle size={26} strokeWidth={1.8} />
      </div>
      <h2 className="error-card__title">{title}</h2>
      <p className="error-card__message">{lead ?? message}</p>
      {lead !== null && message !== "" && <p className="error-card__detail">{message}</p>}
      <p className="error-card__hand">{hand("呜…这次没读到，再试一次好吗？")}</p>
      <Button variant="primary" icon={RefreshCw} onClick={onRetry}>
        重试
      </Button>
    </section>
  );
}
