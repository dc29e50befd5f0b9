import type { ReactNode } from "react";
import type { TagTone } from "../lib/labels";
import { cx } from "../lib/motion";

export interface TagProps {
  tone?: TagTone;
  children?: ReactNode;
  title?: string;
  className?: string;
}

export function Tag({ tone = "rose", children, title, className }: TagProps) {
  return (
    <span className={cx("tag", tone !== "rose" && `tag--${tone}`, className)} title={title}>
      {children}
    </span>
  );
}

export function Hint({ children }: { children?: ReactNode }) {
  return <p className="tiny hint">{children}</p>;
}
