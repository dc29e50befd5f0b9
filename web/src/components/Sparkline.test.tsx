import { describe, expect, it } from "vitest";
import { renderToStaticMarkup } from "react-dom/server";
import { Sparkline, sparkPoints, sparkTop, sparkY } from "./Sparkline";

describe("Sparkline", () => {
  it("scales to the fixed top or 1.18 × the peak, at least 1; a non-finite value sits at the bottom", () => {
    expect(sparkTop([{ data: [0, 50], color: "red" }], 100)).toBe(100);
    expect(sparkTop([{ data: [0, 0], color: "red" }])).toBe(1);
    expect(sparkTop([{ data: [null, 200], color: "red" }, { data: [NaN], color: "blue" }])).toBeCloseTo(236);
    expect([sparkY(0, 100), sparkY(100, 100), sparkY(250, 100), sparkY(null, 100), sparkY(50, 100)]).toEqual([96, 4, 4, 96, 50]);
  });

  it("aligns a shorter series to the right; one point sits at the right edge", () => {
    expect(sparkPoints([10], 1, 100)).toEqual([[100, sparkY(10, 100)]]);
    expect(sparkPoints([0, 0], 5, 1).map(([x]) => x)).toEqual([75, 100]);
    expect(sparkPoints([0, 0, 0, 0, 0], 5, 1).map(([x]) => x)).toEqual([0, 25, 50, 75, 100]);
  });

  it("draws grid, area, line and reference; without a value only the empty text", () => {
    const html = renderToStaticMarkup(
      <Sparkline series={[{ data: [0, 100], color: "red", area: true }]} max={100} gridValues={[25, 50, 75]} refValue={100} refLabel="当前 100%" />,
    );
    expect([...html.matchAll(/class="spark__grid-line"[^>]*y1="([\d.]+)"/g)].map((m) => m[1])).toEqual(["73.00", "50.00", "27.00"]);
    expect(html).toContain('points="0.00,96.00 100.00,4.00"');
    expect(html).toContain('points="0.00,100 0.00,96.00 100.00,4.00 100.00,100"');
    expect(html).toMatch(/class="spark__ref-line"[^>]*y1="4.00"/);
    expect(html).toContain("当前 100%");
    expect(html).not.toContain("spark__empty");

    const empty = renderToStaticMarkup(<Sparkline series={[{ data: [null], color: "red" }, { data: [], color: "blue" }]} emptyText="正在采样…" />);
    expect(empty).toContain('class="spark__empty">正在采样…<');
    expect(empty).not.toContain("spark__line\" points=\"\"");
  });
});
