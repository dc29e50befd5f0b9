// Stand-in for the shell's window interface until the shell's module lands.
import { invoke } from "./core";

export function getCurrentWindow() {
  const act = (action: string) => () => invoke<void>(`plugin:window|${action}`, { label: "main" });
  return {
    minimize: act("minimize"),
    toggleMaximize: act("toggle_maximize"),
    close: act("close"),
    startDragging: act("start_dragging"),
  };
}
