// The current window's actions. Dragging by the title bar needs no call from the page: the
// shell moves the window on a press of an element that carries `dragRegionAttribute`, and a
// double-click there toggles maximise.
import { invoke } from "./core";

export const dragRegionAttribute = "data-drag-region";

export interface AppWindow {
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  startDragging(): Promise<void>;
}

const action = (name: string) => async () => {
  await invoke<null>(`plugin:window|${name}`);
};

const current: AppWindow = Object.freeze({
  minimize: action("minimize"),
  toggleMaximize: action("toggle_maximize"),
  close: action("close"),
  startDragging: action("start_dragging"),
});

export function getCurrentWindow(): AppWindow {
  return current;
}
