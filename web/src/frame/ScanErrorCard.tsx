import { AlertCircle, RefreshCw } from "lucide-react";
import { Button } from "./Button";

export function ScanErrorCard({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <section className="glass-card card-enter error-card" role="alert">
      <div className="error-card__tile" aria-hidden="true">
        <AlertCircle size={26} strokeWidth={1.8} />
      </div>
      <h2 className="error-card__title">扫描没有完成</h2>
      <p className="error-card__message">{message}</p>
      <p className="error-card__hand">呜…这次没读到，再试一次好吗？</p>
      <Button variant="primary" icon={RefreshCw} onClick={onRetry}>
        重试
      </Button>
    </section>
  );
}
