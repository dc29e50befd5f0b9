// Cards in newspaper columns: the first column fills top to bottom before the
// next, the columns balanced by height, a card never split. Built from flex
// columns rather than CSS multi-column layout, which WebKitGTK paints wrongly
// for cards with a backdrop blur or an entry animation (the later columns go
// missing and their cards show below the last one).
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

export interface NewspaperColumnsProps {
  className?: string;
  rules: readonly ColumnRule[];
  wide: number;
  gap?: number;
  children?: ReactNode;
}

export function NewspaperColumns({ className, rules, wide, gap = 20, children }: NewspaperColumnsProps) {
  const items = Children.toArray(children);
  const columns = Math.max(1, Math.min(useColumnCount(rules, wide), items.length || 1));
  const refs = useRef<(HTMLDivElement | null)[]>([]);
  const even = Array.from({ length: columns }, (_, i) => Math.round((i * items.length) / columns));
  const [starts, setStarts] = useState<number[]>(even);

  useLayoutEffect(() => {
    const measure = () => {
      const heights = items.map((_, i) => refs.current[i]?.getBoundingClientRect().height ?? 0);
      const next = balance(heights, columns, gap);
      setStarts((old) => (old.length === next.length && old.every((v, i) => v === next[i]) ? old : next));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    refs.current.forEach((el) => el && observer.observe(el));
    return () => observer.disconnect();
  });

  const used = starts.length === columns && starts[starts.length - 1] <= items.length ? starts : even;
  return (
    <div className={cx("news", className)} style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`, columnGap: gap }}>
      {used.map((start, c) => (
        <div className="news__col" style={{ gap }} key={c}>
          {items.slice(start, used[c + 1] ?? items.length).map((item, j) => (
            <div
              className="news__item"
              key={start + j}
              ref={(el) => {
                refs.current[start + j] = el;
              }}
            >
              {item}
            </div>
          ))}
        </div>
      ))}
    </div>
  );
}
