// A small line chart drawn as our own SVG in a 100 × 100 box that stretches
// to the chart's size; strokes keep their width.
import { useId } from "react";
import { clampPct } from "../lib/formatters";
import { cx } from "../lib/motion";

export interface SparkSeries {
  data: readonly (number | null)[];
  color: string;
  area?: boolean;
}

export interface SparklineProps {
  series: readonly SparkSeries[];
  max?: number;
  className?: string;
  emptyText?: string;
  grid?: boolean;
  gridValues?: readonly number[];
  refValue?: number | null;
  refLabel?: string;
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const two = (n: number) => n.toFixed(2);

export function sparkTop(series: readonly SparkSeries[], max?: number): number {
  const values = series.flatMap((s) => s.data.filter(finite));
  const peak = values.length ? Math.max(...values) : 1;
  return Math.max(1, max ?? peak * 1.18);
}

export function sparkY(v: number | null | undefined, top: number): number {
  return 96 - clampPct(finite(v) ? (v / top) * 100 : NaN) * 0.92;
}

/** The points of one series, aligned to the right edge of the longest series. */
export function sparkPoints(data: readonly (number | null)[], longest: number, top: number): [number, number][] {
  const offset = longest - data.length;
  return data.map((v, i) => [longest <= 1 ? 100 : ((offset + i) / (longest - 1)) * 100, sparkY(v, top)]);
}

export function Sparkline({
  series,
  max,
  className,
  emptyText = "等待采样…",
  grid = true,
  gridValues,
  refValue,
  refLabel,
}: SparklineProps) {
  const uid = useId().replace(/[^A-Za-z0-9_-]/g, "");
  const top = sparkTop(series, max);
  const longest = Math.max(0, ...series.map((s) => s.data.length));
  const anyValue = series.some((s) => s.data.some(finite));
  const lines = grid ? (gridValues ?? [0.25 * top, 0.5 * top, 0.75 * top]) : [];
  const refY = finite(refValue) ? sparkY(refValue, top) : undefined;

  return (
    <div className={cx("spark", className)}>
      <svg className="spark__svg" viewBox="0 0 100 100" preserveAspectRatio="none" aria-hidden="true">
        <defs>
          {series.map((s, i) =>
            s.area ? (
              <linearGradient key={i} id={`spark-${uid}-${i}`} x1="0" y1="0" x2="0" y2="1">
                <stop offset="0%" stopColor={s.color} stopOpacity={0.3} />
                <stop offset="100%" stopColor={s.color} stopOpacity={0.02} />
              </linearGradient>
            ) : null,
          )}
        </defs>
        {lines.map((g, i) => {
          const y = two(sparkY(g, top));
          return <line key={i} className="spark__grid-line" x1="0" x2="100" y1={y} y2={y} vectorEffect="non-scaling-stroke" />;
        })}
        {series.map((s, i) => {
          if (s.data.length === 0) return null;
          const pts = sparkPoints(s.data, longest, top);
          const line = pts.map(([x, y]) => `${two(x)},${two(y)}`).join(" ");
          return (
            <g key={i}>
              {s.area && (
                <polygon
                  className="spark__area"
                  points={`${two(pts[0][0])},100 ${line} ${two(pts[pts.length - 1][0])},100`}
                  fill={`url(#spark-${uid}-${i})`}
                />
              )}
              <polyline className="spark__line" points={line} stroke={s.color} vectorEffect="non-scaling-stroke" />
            </g>
          );
        })}
        {refY !== undefined && (
          <line className="spark__ref-line" x1="0" x2="100" y1={two(refY)} y2={two(refY)} vectorEffect="non-scaling-stroke" />
        )}
      </svg>
      {refY !== undefined && refLabel !== undefined && (
        <span className="spark__ref-tag" style={{ top: `${refY}%` }}>
          {refLabel}
        </span>
      )}
      {!anyValue && <div className="spark__empty">{emptyText}</div>}
    </div>
  );
}
