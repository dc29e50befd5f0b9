import { useEffect, useRef } from "react";
import { AnimatePresence, motion } from "motion/react";
import { AlertCircle, CheckCircle2 } from "lucide-react";
import { useReducedMotionOnce, cx } from "../lib/motion";

export interface ToastState {
  id: number;
  message: string;
  tone: "ok" | "err";
}

const TOAST_MS = 3200;

export function Toast({ toast, onClose }: { toast: ToastState | null; onClose: () => void }) {
  const reduced = useReducedMotionOnce();
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  // Keyed by the toast's identity: a new toast restarts the time.
  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => onCloseRef.current(), TOAST_MS);
    return () => clearTimeout(timer);
  }, [toast]);

  const Icon = toast?.tone === "err" ? AlertCircle : CheckCircle2;
  return (
    <div className="toast-host" aria-live="polite" aria-atomic="true">
      <AnimatePresence>
        {toast && (
          <motion.div
            key={toast.id}
            className={cx("toast", toast.tone === "err" && "toast--err")}
            initial={reduced ? false : { opacity: 0, y: 14, scale: 0.96 }}
            animate={{ opacity: 1, y: 0, scale: 1 }}
            exit={reduced ? { opacity: 0, transition: { duration: 0 } } : { opacity: 0, y: 8, scale: 0.98 }}
            transition={reduced ? { duration: 0 } : { type: "spring", stiffness: 460, damping: 30, mass: 0.7 }}
          >
            <Icon className="toast__icon" size={15} strokeWidth={2} aria-hidden="true" />
            <span className="toast__msg">{toast.message}</span>
          </motion.div>
        )}
      </AnimatePresence>
    </div>
  );
}
