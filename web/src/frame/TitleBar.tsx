import { Minus, Square, X } from "lucide-react";
import avatarUrl from "../../assets/pictures/avatar.png";
import { windowAction } from "../platform";
import { PRODUCT_NAME } from "../settings";

export function TitleBar({ title = PRODUCT_NAME }: { title?: string }) {
  return (
    <div className="titlebar">
      <div className="titlebar__brand">
        <img className="logo-avatar" src={avatarUrl} alt="" width={26} height={26} draggable={false} />
        <span className="titlebar__title">{title}</span>
      </div>
      {/* The shell moves the window from a press here and toggles maximise on a double-click. */}
      <div className="titlebar__drag" data-drag-region="" />
      <div className="win-controls">
        <button type="button" className="win-btn" title="最小化" aria-label="最小化" onClick={() => void windowAction("minimize")}>
          <Minus size={15} strokeWidth={2} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="win-btn"
          title="最大化 / 还原"
          aria-label="最大化或还原窗口"
          onClick={() => void windowAction("toggleMaximize")}
        >
          <Square size={12.5} strokeWidth={2} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="win-btn win-btn--close"
          title="关闭"
          aria-label="关闭窗口"
          onClick={() => void windowAction("close")}
        >
          <X size={15} strokeWidth={2} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}
