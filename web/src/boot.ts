// The start page's script. The first frame is the start page's own markup and style sheet; the
// page's code is fetched and run once the engine has painted that frame, since the window paints
// nothing while a script runs. A hidden page paints nothing and starts at once; an engine that
// notes no paint starts after a second at the latest.
import "./styles/index.css";

let started = false;
function start() {
  if (started) return;
  started = true;
  void import("./main");
}

const notesPaint = typeof PerformanceObserver !== "undefined" && PerformanceObserver.supportedEntryTypes.includes("paint");
if (document.visibilityState === "hidden" || !notesPaint || performance.getEntriesByType("paint").length > 0) {
  start();
} else {
  new PerformanceObserver((_, observer) => {
    observer.disconnect();
    start();
  }).observe({ type: "paint" });
  setTimeout(start, 1000);
}
