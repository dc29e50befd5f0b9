import { describe, expect, it } from "vitest";
import { renderToStaticMarkup } from "react-dom/server";
import { ScoreGauge } from "./ScoreGauge";

const ids = (html: string) => [...html.matchAll(/<linearGradient id="([^"]+)"/g)].map((m) => m[1]);

describe("ScoreGauge", () => {
  it("two gauges on one page use different gradient ids made of safe characters", () => {
    const html = renderToStaticMarkup(
      <>
        <ScoreGauge value={50} />
        <ScoreGauge value={70} />
      </>,
    );
    const [a, b] = ids(html);
    expect(a).not.toBe(b);
    for (const id of [a, b]) {
      expect(id).toMatch(/^gauge-grad-[A-Za-z0-9_-]+$/);
      expect(html).toContain(`url(#${id})`);
    }
  });

  it.each([
    [120, "综合评分 100 分"],
    [-4, "综合评分 0 分"],
    [86.4, "综合评分 86 分"],
    [null, "综合评分 0 分"],
    [NaN, "综合评分 0 分"],
  ])("the image label of %s reads %s; the shown value starts at 0", (value, label) => {
    const html = renderToStaticMarkup(<ScoreGauge value={value} unit="分数" />);
    expect(html).toContain(`aria-label="${label}"`);
    expect(html).toMatch(/class="gauge__value">0</);
    expect(html).toContain('class="gauge__unit">分数<');
  });
});
