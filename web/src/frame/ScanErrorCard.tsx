import { AlertCircle, RefreshCw } from "lucide-react";
import { Button } from "./Button";
import { display, hand } from "../lib/faces";

export function ScanErrorCard({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <section className="glass-card card-enter error-card" role="alert">
      <div className="error-card__tile" aria-hidden="true">
        <AlertCircle size={26} strokeWidth={1.8} />
      </div>
      <h2 className="error-card__title">{display("扫描没有完成")}</h2>
      <p className="error-card__message">{message}</p>
      <p className="error-card__hand">{hand("呜…这次没读到，再试一次好吗？")}</p>
      <Button variant="primary" icon={RefreshCw} onClick={onRetry}>
        重试
      </Button>
    </section>
  );
}
