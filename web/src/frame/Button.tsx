import { useEffect, useRef, useState, type ButtonHTMLAttributes, type PointerEvent, type ReactNode } from "react";
import type { LucideIcon } from "lucide-react";
import { cx } from "../lib/motion";

export interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "children"> {
  variant?: "plain" | "primary" | "ghost";
  size?: "md" | "sm";
  icon?: LucideIcon;
  iconSpin?: boolean;
  children?: ReactNode;
}

interface Ripple {
  id: number;
  x: number;
  y: number;
  d: number;
}

const RIPPLE_MS = 620;

export function Button({
  variant = "plain",
  size = "md",
  icon: Icon,
  iconSpin,
  children,
  className,
  type = "button",
  disabled,
  onPointerDown,
  ...rest
}: ButtonProps) {
  const [ripples, setRipples] = useState<Ripple[]>([]);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const nextId = useRef(0);
  const hasChildren = children !== undefined && children !== null && children !== false;

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const pointerDown = (e: PointerEvent<HTMLButtonElement>) => {
    onPointerDown?.(e);
    if (disabled || e.button !== 0) return;
    const box = e.currentTarget.getBoundingClientRect();
    const ripple = {
      id: nextId.current++,
      x: e.clientX - box.left,
      y: e.clientY - box.top,
      d: 1.2 * Math.max(box.width, box.height),
    };
    setRipples((list) => [...list, ripple]);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setRipples((list) => list.filter((r) => r.id !== ripple.id));
    }, RIPPLE_MS);
    timers.current.add(timer);
  };

  return (
    <button
      {...rest}
      type={type}
      disabled={disabled}
      onPointerDown={pointerDown}
      className={cx(
        "btn",
        variant !== "plain" && `btn--${variant}`,
        size === "sm" && "btn--sm",
        !hasChildren && "btn--icon",
        className,
      )}
    >
      {Icon && (
        <span className={cx("btn__icon", iconSpin && "btn-spin")} aria-hidden="true">
          <Icon size={size === "sm" ? 13 : 15} strokeWidth={2} />
        </span>
      )}
      {children}
      {ripples.map((r) => (
        <span
          key={r.id}
          className="btn-ripple"
          aria-hidden="true"
          style={{ width: r.d, height: r.d, left: r.x - r.d / 2, top: r.y - r.d / 2 }}
        />
      ))}
    </button>
  );
}
