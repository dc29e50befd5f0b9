// The exported HTML report's only style sheet, inlined into its head. System
// faces only: the report carries no font file.
const SERIF = '"Songti SC", "Noto Serif SC", "SimSun", serif';

export const reportStyle = `
:root {
  --rose: #f6a5b8; --crimson: #c23a55; --cream: #fdf6f0; --amber: #e8b04b; --ink: #4a3728;
  --muted: rgba(74, 55, 40, 0.9); --subtle: rgba(74, 55, 40, 0.75); --hairline: rgba(194, 58, 85, 0.16);
  --ok: #4a7a4a; --warn: #8a5f14; --fail: #a8324a;
}
* { box-sizing: border-box; }
body {
  margin: 0; padding: 40px 20px 56px;
  font-family: "PingFang SC", "Hiragino Sans GB", "Microsoft YaHei", "Noto Sans SC", sans-serif;
  font-size: 14px; line-height: 1.7; color: var(--ink); background-color: var(--cream);
  background-image:
    radial-gradient(60rem 36rem at 6% -10%, rgba(246, 165, 184, 0.30), transparent 68%),
    radial-gradient(52rem 34rem at 100% 2%, rgba(232, 176, 75, 0.18), transparent 70%);
  background-repeat: no-repeat;
}
.page { max-width: 980px; margin: 0 auto; }
.head {
  display: flex; flex-wrap: wrap; align-items: flex-end; gap: 14px 20px;
  padding-bottom: 16px; border-bottom: 1px solid var(--hairline);
}
.head h1 { margin: 0; font-size: 30px; line-height: 1.25; font-weight: 400; font-family: ${SERIF}; letter-spacing: .01em; }
.head h1::before {
  content: ""; display: inline-block; width: 6px; height: .95em; border-radius: 99px; margin-right: 12px;
  position: relative; top: 2px; background: linear-gradient(to bottom, var(--crimson), var(--amber));
}
.head .meta { margin-left: auto; font-size: 12px; color: var(--subtle); text-align: right; overflow-wrap: anywhere; }
.card {
  margin-top: 22px; padding: 20px 22px; border-radius: 18px; background: rgba(255, 255, 255, 0.62);
  border: 1px solid rgba(255, 255, 255, 0.8); box-shadow: 0 10px 30px rgba(246, 165, 184, 0.16);
}
h2 {
  margin: 0 0 14px; font-size: 20px; font-weight: 400; font-family: ${SERIF};
  display: flex; align-items: center; gap: 10px;
}
h2::before { content: ""; width: 5px; height: .9em; border-radius: 99px; background: var(--crimson); }
.score-line { display: flex; flex-wrap: wrap; align-items: baseline; gap: 10px 16px; margin-bottom: 14px; }
.score-num { font-size: 52px; line-height: 1; font-weight: 400; font-family: ${SERIF}; color: var(--ink); }
.score-num small { font-size: 15px; color: var(--subtle); margin-left: 6px; }
.score-level { padding: 2px 12px; border-radius: 99px; font-size: 13px; color: var(--crimson); background: rgba(246, 165, 184, 0.32); }
.tbl { width: 100%; border-collapse: collapse; font-size: 13px; }
.tbl th, .tbl td { padding: 7px 10px; text-align: left; vertical-align: top; border-bottom: 1px solid var(--hairline); }
.tbl th, .tbl .whole { white-space: nowrap; }
.tbl td { overflow-wrap: anywhere; }
.tbl thead th {
  font-size: 11.5px; letter-spacing: .06em; color: var(--subtle); font-weight: 600;
  background: rgba(246, 165, 184, 0.14); width: auto;
}
.tbl tbody th { font-weight: 400; color: var(--subtle); width: 132px; white-space: nowrap; }
.tbl tbody tr:last-child th, .tbl tbody tr:last-child td { border-bottom: 0; }
.num { text-align: right; font-variant-numeric: tabular-nums; }
.tbl .num { text-align: right; }
.subtle { color: var(--subtle); }
.mono { font-family: Consolas, "Cascadia Mono", monospace; font-size: 12px; word-break: break-all; overflow-wrap: anywhere; }
.badge { display: inline-block; padding: 0 9px; border-radius: 99px; font-size: 11.5px; white-space: nowrap; }
.badge--ok { color: var(--ok); background: rgba(95, 138, 95, 0.14); }
.badge--warn { color: var(--warn); background: rgba(232, 176, 75, 0.20); }
.badge--fail { color: var(--fail); background: rgba(194, 58, 85, 0.12); }
.badge--unknown { color: var(--subtle); background: rgba(139, 90, 60, 0.10); }
.status-fail td, .status-fail th { background: rgba(194, 58, 85, 0.05); }
.status-warn td, .status-warn th { background: rgba(232, 176, 75, 0.08); }
.verdict { display: flex; flex-wrap: wrap; align-items: baseline; gap: 8px 14px; margin-bottom: 14px; }
.verdict strong { font-size: 22px; font-weight: 400; font-family: "Songti SC", "Noto Serif SC", serif; }
.counts { display: flex; flex-wrap: wrap; gap: 8px; font-size: 12px; color: var(--muted); }
.counts span { padding: 1px 10px; border-radius: 99px; background: rgba(255, 255, 255, 0.7); border: 1px solid var(--hairline); }
.foot {
  margin-top: 30px; padding-top: 16px; border-top: 1px dashed var(--hairline);
  display: flex; flex-wrap: wrap; gap: 6px 14px; justify-content: space-between;
  font-size: 12px; color: var(--subtle);
}
.foot .hand { color: var(--crimson); font-family: "STKaiti", "KaiTi", serif; font-size: 14px; }
@media print {
  body { padding: 0; background: #fff; }
  .card { break-inside: avoid; page-break-inside: avoid; box-shadow: none; border: 1px solid #eee; }
}
`;
