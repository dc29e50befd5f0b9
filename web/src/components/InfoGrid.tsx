import type { ReactNode } from "react";
import { cx } from "../lib/motion";
import type { InfoTone } from "../lib/labels";

export function InfoGrid({ children, cols = 1 }: { children?: ReactNode; cols?: 1 | 2 }) {
  return <div className={cx("info-grid", cols === 2 && "info-grid--2")}>{children}</div>;
}

export interface InfoRowProps {
  k: ReactNode;
  v: ReactNode;
  tone?: InfoTone;
  mono?: boolean;
  title?: string;
}

export function InfoRow({ k, v, tone = "default", mono, title }: InfoRowProps) {
  return (
    <div className="info-row">
      <span className="info-row__k">{k}</span>
      <span
        className={cx("info-row__v", mono && "info-row__v--mono", tone !== "default" && `info-row__v--${tone}`)}
        title={title}
      >
        {v}
      </span>
    </div>
  );
}
