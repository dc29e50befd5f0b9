// The start page's script. The first frame is the start page's own markup and style sheet; the
// page's code is fetched and run once that frame is drawn, since the window draws nothing while
// a script runs. A hidden page draws no frame and starts at once.
import "./styles/index.css";

function start() {
  void import("./main");
}

if (document.visibilityState === "hidden") {
  start();
} else {
  requestAnimationFrame(() => setTimeout(start, 0));
}
