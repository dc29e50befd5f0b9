import { describe, expect, it } from "vitest";
import { balance, place } from "./NewspaperColumns";

describe("balance", () => {
  it.each([
    // heights, columns, gap → where each column starts
    [[100, 100, 100, 100, 100, 100], 3, 0, [0, 2, 4]],
    [[300, 100, 100, 100], 2, 0, [0, 1]],
    [[100, 100, 100, 300], 2, 20, [0, 3]],
    [[50, 50, 400, 50], 3, 0, [0, 2, 3]],
    [[100, 100], 3, 0, [0, 1]],
    [[], 2, 0, [0]],
    [[10, 20, 30], 1, 0, [0]],
  ])("%j in %i columns (gap %i) start at %j", (heights, columns, gap, starts) => {
    expect(balance(heights, columns, gap)).toEqual(starts);
  });
});

describe("place", () => {
  it.each([
    // heights, column starts, gap → each item's column and top
    [[100, 50, 70, 30], [0, 2], 20, [[0, 0], [0, 120], [1, 0], [1, 90]]],
    [[10, 20, 30], [0], 0, [[0, 0], [0, 10], [0, 30]]],
    [[40, 40, 40], [0, 1, 2], 20, [[0, 0], [1, 0], [2, 0]]],
  ])("%j starting at %j (gap %i) → %j", (heights, starts, gap, spots) => {
    expect(place(heights, starts, gap).map((s) => [s.column, s.top])).toEqual(spots);
  });
});
