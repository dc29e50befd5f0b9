// Cards in newspaper columns: the first column fills top to bottom before the
// next, the columns balanced by height, a card never split. Every card stays
// a child of one grid, placed in its column and moved down past the cards
// above it, so a card that changes column keeps its element (and does not
// replay its entry animation). Not CSS multi-column layout, which WebKitGTK
// paints wrongly for cards with a backdrop blur or an entry animation (the
// later columns go missing and their cards show below the last one).
import { Children, useLayoutEffect, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { cx } from "../lib/motion";

/** Media queries in order with the column count each gives; the first match wins. */
export type ColumnRule = readonly [query: string, columns: number];

function useColumnCount(rules: readonly ColumnRule[], wide: number): number {
  const read = () => {
    if (typeof window === "undefined" || typeof window.matchMedia !== "function") return wide;
    return rules.find(([q]) => window.matchMedia(q).matches)?.[1] ?? wide;
  };
  const subscribe = (notify: () => void) => {
    if (typeof window === "undefined" || typeof window.matchMedia !== "function") return () => {};
    const lists = rules.map(([q]) => window.matchMedia(q));
    lists.forEach((l) => l.addEventListener("change", notify));
    return () => lists.forEach((l) => l.removeEventListener("change", notify));
  };
  return useSyncExternalStore(subscribe, read, () => wide);
}

/**
 * Where each column starts, for items of the given heights kept in order in
 * `columns` columns: the split whose tallest column is lowest.
 */
export function balance(heights: readonly number[], columns: number, gap: number): number[] {
  const n = heights.length;
  const k = Math.max(1, Math.min(columns, n));
  const span = (from: number, to: number) => {
    let sum = 0;
    for (let i = from; i < to; i++) sum += heights[i];
    return sum + gap * Math.max(0, to - from - 1);
  };
  const tallestOf = (starts: number[]) => Math.max(...starts.map((s, i) => span(s, starts[i + 1] ?? n)));
  let best = [0];
  let bestHeight = Infinity;
  // Every way to start k non-empty columns in order; n and k are small.
  const walk = (starts: number[]) => {
    if (starts.length === k) {
      const tallest = tallestOf(starts);
      if (tallest < bestHeight) {
        bestHeight = tallest;
        best = starts;
      }
      return;
    }
    const remaining = k - starts.length;
    for (let next = starts[starts.length - 1] + 1; next <= n - remaining; next++) walk([...starts, next]);
  };
  if (n > 0) walk([0]);
  return best;
}

/** Each item's column, and its distance from the top: the heights and gaps of the items above it. */
export function place(heights: readonly number[], starts: readonly number[], gap: number): { column: number; top: number }[] {
  return heights.map((_, i) => {
    let column = 0;
    while (column + 1 < starts.length && starts[column + 1] <= i) column++;
    let top = 0;
    for (let j = starts[column]; j < i; j++) top += heights[j] + gap;
    return { column, top };
  });
}

export interface NewspaperColumnsProps {
  className?: string;
  rules: readonly ColumnRule[];
  wide: number;
  gap?: number;
  children?: ReactNode;
}

interface Layout {
  columns: number;
  starts: number[];
  heights: number[];
}

const same = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((v, i) => v === b[i]);

export function NewspaperColumns({ className, rules, wide, gap = 20, children }: NewspaperColumnsProps) {
  const items = Children.toArray(children);
  const columns = Math.max(1, Math.min(useColumnCount(rules, wide), items.length || 1));
  const refs = useRef<(HTMLDivElement | null)[]>([]);
  const [layout, setLayout] = useState<Layout | null>(null);

  useLayoutEffect(() => {
    const measure = () => {
      const heights = items.map((_, i) => refs.current[i]?.getBoundingClientRect().height ?? 0);
      const starts = balance(heights, columns, gap);
      setLayout((old) => (old && old.columns === columns && same(old.starts, starts) && same(old.heights, heights) ? old : { columns, starts, heights }));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    refs.current.forEach((el) => el && observer.observe(el));
    return () => observer.disconnect();
  });

  // Until the items are measured (before the first paint), an even split, unstacked.
  const fits = layout && layout.columns === columns && layout.heights.length === items.length;
  const spots = fits
    ? place(layout.heights, layout.starts, gap)
    : items.map((_, i) => ({ column: Math.floor((i * columns) / (items.length || 1)), top: 0 }));
  return (
    <div className={cx("news", className)} style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`, columnGap: gap }}>
      {items.map((item, i) => (
        <div
          className="news__item"
          key={i}
          ref={(el) => {
            refs.current[i] = el;
          }}
          style={{ gridColumn: spots[i].column + 1, gridRow: 1, marginTop: spots[i].top }}
        >
          {item}
        </div>
      ))}
    </div>
  );
}
