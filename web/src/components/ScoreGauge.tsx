import { useEffect, useId, useState } from "react";
import { animate } from "motion/react";
import { clampPct } from "../lib/formatters";
import { useReducedMotionOnce } from "../lib/motion";

export interface ScoreGaugeProps {
  value: number | null | undefined;
  unit?: string;
  thickness?: number;
}

const RADIUS = 84;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

export function ScoreGauge({ value, unit = "综合评分", thickness = 13 }: ScoreGaugeProps) {
  const target = clampPct(value);
  const reduced = useReducedMotionOnce();
  const [shown, setShown] = useState(reduced ? target : 0);
  const gradId = `gauge-grad-${useId().replace(/[^A-Za-z0-9_-]/g, "")}`;

  useEffect(() => {
    if (reduced) {
      setShown(target);
      return;
    }
    // Each new target springs from 0 again, not from the old value.
    setShown(0);
    const controls = animate(0, target, {
      type: "spring",
      stiffness: 62,
      damping: 13,
      mass: 0.9,
      restDelta: 0.2,
      onUpdate: (v) => setShown(clampPct(v)),
    });
    return () => controls.stop();
  }, [target, reduced]);

  return (
    <div className="gauge" role="img" aria-label={`综合评分 ${Math.round(target)} 分`}>
      <svg className="gauge__svg" viewBox="0 0 200 200" aria-hidden="true">
        <defs>
          <linearGradient id={gradId} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0%" stopColor="var(--color-rose)" />
            <stop offset="60%" stopColor="var(--color-crimson)" />
            <stop offset="100%" stopColor="var(--color-amber)" />
          </linearGradient>
        </defs>
        <circle className="gauge__track" cx="100" cy="100" r={RADIUS} fill="none" strokeWidth={thickness} />
        <circle
          className="gauge__arc"
          cx="100"
          cy="100"
          r={RADIUS}
          fill="none"
          stroke={`url(#${gradId})`}
          strokeWidth={thickness}
          strokeLinecap="round"
          strokeDasharray={CIRCUMFERENCE}
          strokeDashoffset={CIRCUMFERENCE * (1 - shown / 100)}
          transform="rotate(-90 100 100)"
        />
      </svg>
      <div className="gauge__center" aria-hidden="true">
        <span className="gauge__value">{Math.round(shown)}</span>
        <span className="gauge__unit">{unit}</span>
      </div>
    </div>
  );
}
