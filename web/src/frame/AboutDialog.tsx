import { useEffect, useRef } from "react";
import { AnimatePresence, motion } from "motion/react";
import { ArrowUpRight, ShieldCheck, X } from "lucide-react";
import avatarUrl from "../../assets/pictures/avatar.png";
import { Button } from "./Button";
import { openExternal } from "../platform";
import { FIGURE_NAME, HomepageUrl, MAKER_NAME, PRODUCT_NAME, RepositoryUrl, homepageHost, repositoryText } from "../settings";
import { useReducedMotionOnce } from "../lib/motion";
import { focusBack } from "../lib/focus";

const FOCUS_DELAY_MS = 80;
const FOCUSABLE = 'a[href], button:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.getClientRects().length > 0 && getComputedStyle(el).display !== "none",
  );
}

export function AboutDialog({ open, version, onClose }: { open: boolean; version: string; onClose: () => void }) {
  const reduced = useReducedMotionOnce();
  const panel = useRef<HTMLDivElement>(null);
  const closeBtn = useRef<HTMLButtonElement>(null);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    if (!open) return;
    // No scrolling behind the panel. Not by hiding the body's overflow: the window's scroll
    // bar stays, so that the page keeps its width, and a body that clips would become the
    // scroll container of the sticky title bar and header. The page is held where it is.
    const [x, y] = [window.scrollX, window.scrollY];
    const hold = () => {
      if (window.scrollX !== x || window.scrollY !== y) window.scrollTo(x, y);
    };
    const noWheel = (e: WheelEvent) => e.preventDefault();
    window.addEventListener("scroll", hold);
    window.addEventListener("wheel", noWheel, { passive: false });
    // The focus goes back where it was when the panel closes, not to the page's body.
    const opener = document.activeElement;
    const timer = setTimeout(() => closeBtn.current?.focus(), FOCUS_DELAY_MS);
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        onCloseRef.current();
        return;
      }
      // WebKitGTK reports Shift+Tab as key "Unidentified" with code "Tab".
      if ((e.key !== "Tab" && e.code !== "Tab") || !panel.current) return;
      const items = focusables(panel.current);
      if (items.length === 0) return;
      const first = items[0];
      const last = items[items.length - 1];
      const inside = panel.current.contains(document.activeElement);
      if (e.shiftKey && (document.activeElement === first || !inside)) {
        e.preventDefault();
        last.focus();
      } else if (!e.shiftKey && (document.activeElement === last || !inside)) {
        e.preventDefault();
        first.focus();
      }
    };
    document.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("scroll", hold);
      window.removeEventListener("wheel", noWheel);
      clearTimeout(timer);
      document.removeEventListener("keydown", onKey);
      focusBack(opener);
    };
  }, [open]);

  const open_ = (url: string) => openExternal(url).catch(() => {});

  return (
    <AnimatePresence>
      {open && (
        <motion.div
          key="about"
          className="modal-backdrop"
          initial={reduced ? false : { opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={reduced ? { opacity: 0, transition: { duration: 0 } } : { opacity: 0 }}
          transition={{ duration: reduced ? 0 : 0.2 }}
          onClick={(e) => {
            if (e.target === e.currentTarget) onClose();
          }}
        >
          <motion.div
            ref={panel}
            className="glass-card about-modal"
            role="dialog"
            aria-modal="true"
            aria-labelledby="about-title"
            initial={reduced ? false : { opacity: 0, y: 10, scale: 0.96 }}
            animate={{ opacity: 1, y: 0, scale: 1 }}
            exit={reduced ? { opacity: 0, transition: { duration: 0 } } : { opacity: 0, y: 8, scale: 0.97 }}
            transition={reduced ? { duration: 0 } : { type: "spring", stiffness: 420, damping: 30, mass: 0.8 }}
          >
            <button ref={closeBtn} type="button" className="about-modal__close" aria-label="关闭关于面板" title="关闭（Esc）" onClick={onClose}>
              <X size={16} strokeWidth={2} aria-hidden="true" />
            </button>
            <div className="about-modal__head">
              <img className="about-modal__avatar" src={avatarUrl} alt="" width={64} height={64} draggable={false} />
              <div>
                <h2 id="about-title" className="about-modal__title">
                  {PRODUCT_NAME}
                </h2>
                <span className="about-modal__version">v{version}</span>
              </div>
            </div>
            <dl className="about-modal__rows">
              <div className="about-modal__row">
                <dt>制作</dt>
                <dd>
                  <button type="button" className="link-btn" title={`打开 ${homepageHost}`} onClick={() => open_(HomepageUrl)}>
                    {MAKER_NAME} · {homepageHost}
                    <ArrowUpRight size={13} strokeWidth={2} aria-hidden="true" />
                  </button>
                </dd>
              </div>
              <div className="about-modal__row">
                <dt>主题形象</dt>
                <dd>{FIGURE_NAME}</dd>
              </div>
              <div className="about-modal__row">
                <dt>开源仓库</dt>
                <dd>
                  <button type="button" className="link-btn" title={RepositoryUrl} onClick={() => open_(RepositoryUrl)}>
                    {repositoryText}
                    <ArrowUpRight size={13} strokeWidth={2} aria-hidden="true" />
                  </button>
                </dd>
              </div>
            </dl>
            <p className="about-modal__privacy">
              <ShieldCheck size={14} strokeWidth={2} aria-hidden="true" />
              本项目数据只在本机处理，不联网上传。
            </p>
            <div className="about-modal__foot">
              <Button variant="ghost" size="sm" onClick={onClose}>
                关闭
              </Button>
            </div>
          </motion.div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}
