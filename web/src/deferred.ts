// What the first frame (title bar, tabs, skeleton) does not show, fetched as one file when first
// needed: the tab views, the export and the about panel.
export { DashboardView } from "./views/DashboardView";
export { RuntimeView } from "./views/RuntimeView";
export { CompatView } from "./views/CompatView";
export { MonitorView } from "./views/MonitorView";
export { AboutDialog } from "./frame/AboutDialog";
export { exportReport } from "./export/exportReport";
