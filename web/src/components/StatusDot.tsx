import { statusLabels, statusWord } from "../lib/labels";
import { cx } from "../lib/motion";

export interface StatusDotProps {
  status: string | null | undefined;
  pulse?: boolean;
  className?: string;
}

export function StatusDot({ status, pulse, className }: StatusDotProps) {
  const word = statusWord(status);
  const label = statusLabels[word];
  return <span className={cx("dot", `dot--${word}`, pulse && "dot--pulse", className)} role="img" aria-label={label} title={label} />;
}
