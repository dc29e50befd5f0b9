import { useRef, type CSSProperties, type PointerEvent, type ReactNode } from "react";
import type { LucideIcon } from "lucide-react";
import { cx } from "../lib/motion";

export interface CardProps {
  title?: ReactNode;
  icon?: LucideIcon;
  extra?: ReactNode;
  children?: ReactNode;
  className?: string;
  index?: number;
  pad?: boolean;
  glow?: boolean;
  id?: string;
  style?: CSSProperties;
}

export function Card({ title, icon: Icon, extra, children, className, index, pad = true, glow = true, id, style }: CardProps) {
  const ref = useRef<HTMLElement>(null);
  const delay = index !== undefined ? ({ "--delay": `${index * 40}ms` } as CSSProperties) : undefined;
  const hasHead = title !== undefined || extra !== undefined;

  // The glow position goes straight onto the element: no re-render per move.
  const onPointerMove = glow
    ? (e: PointerEvent<HTMLElement>) => {
        if (e.pointerType !== "mouse" || !ref.current) return;
        const box = ref.current.getBoundingClientRect();
        ref.current.style.setProperty("--mx", `${e.clientX - box.left}px`);
        ref.current.style.setProperty("--my", `${e.clientY - box.top}px`);
      }
    : undefined;

  return (
    <section
      ref={ref}
      id={id}
      className={cx("glass-card", "card-enter", glow && "card-glow", pad && "card-pad", className)}
      style={{ ...delay, ...style }}
      onPointerMove={onPointerMove}
    >
      {hasHead && (
        <header className="card-head">
          {Icon && (
            <span className="card-head__icon" aria-hidden="true">
              <Icon size={15} strokeWidth={2} />
            </span>
          )}
          {title !== undefined && <h2 className="card-head__title">{title}</h2>}
          {extra !== undefined && <div className="card-head__extra">{extra}</div>}
        </header>
      )}
      {hasHead ? <div className="card-body">{children}</div> : children}
    </section>
  );
}
