import { ShieldAlert, ShieldCheck } from "lucide-react";
import { Button } from "./Button";
import { gainWords } from "./gain";

export interface ElevationNoticeProps {
  gains: readonly string[];
  busy: boolean;
  onElevate: () => void;
}

const CHIPS = 4;

export function ElevationNotice({ gains, busy, onElevate }: ElevationNoticeProps) {
  const words = gainWords(gains);
  const shown = words.slice(0, CHIPS);
  const more = words.length - shown.length;
  const tooltip = gains.map((g) => `· ${g}`).join("\n");
  return (
    <div className="notice" role="status">
      <ShieldAlert className="notice__icon" size={15} strokeWidth={2} aria-hidden="true" />
      <span className="notice__text">
        <strong>未以管理员运行</strong> · 温度与 SMART 明细不可用
      </span>
      {words.length > 0 && (
        <span className="notice__gains" title={tooltip}>
          <span className="notice__gains-label">提权可得</span>
          {shown.map((w) => (
            <span key={w} className="notice__chip">
              {w}
            </span>
          ))}
          {more > 0 && (
            <span className="notice__chip notice__chip--more" title={tooltip}>
              +{more}
            </span>
          )}
        </span>
      )}
      <Button
        variant="ghost"
        size="sm"
        className="notice__btn"
        icon={ShieldCheck}
        disabled={busy}
        title="以管理员身份重启程序，重新采集温度与 SMART 明细"
        onClick={onElevate}
      >
        {busy ? "重启中…" : "以管理员重启"}
      </Button>
    </div>
  );
}
