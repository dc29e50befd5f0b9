import { clampPct } from "../lib/formatters";
import type { BarTone } from "../lib/labels";
import { cx } from "../lib/motion";

export interface BarProps {
  value: number | null | undefined;
  size?: "sm" | "md" | "lg";
  tone?: BarTone;
  label?: string;
  className?: string;
}

export function Bar({ value, size = "md", tone = "default", label, className }: BarProps) {
  const pct = clampPct(value);
  return (
    <div
      className={cx("bar", `bar--${size}`, className)}
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(pct)}
      aria-label={label}
    >
      <div className={cx("bar__fill", tone !== "default" && `bar__fill--${tone}`)} style={{ width: `${pct}%` }} />
    </div>
  );
}
