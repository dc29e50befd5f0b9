import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { AnimatePresence, motion } from "motion/react";
import { AlertTriangle } from "lucide-react";
import silhouetteUrl from "../../assets/pictures/silhouette.webp";
import type { AppInfo, ScanResult } from "../types";
import { errorText, fetchAppInfo, fetchScan, relaunchElevated } from "../platform";
import { FALLBACK_VERSION } from "../settings";
import { useReducedMotionOnce } from "../lib/motion";
import { onDemand } from "../lib/onDemand";
import type { ExportKind } from "../export/exportReport";
import { TitleBar } from "./TitleBar";
import { TabStrip } from "./TabStrip";
import { Toolbar } from "./Toolbar";
import { ElevationNotice } from "./ElevationNotice";
import { LoadingSkeleton } from "./LoadingSkeleton";
import { LOAD_FAULT_TEXT, ScanErrorCard } from "./ScanErrorCard";
import { AppFooter } from "./AppFooter";
import { Toast, type ToastState } from "./Toast";
import { FaultBoundary } from "./FaultBoundary";
import { isTabKey, tabFromHash, tabList, type TabKey } from "./tabs";

export const EMPTY_SCAN_TEXT = "采集器没有返回有效数据";

// The first frame shows the title bar, the tabs and the skeleton; the tab views, the export and
// the about panel come in one file (src/deferred.ts), fetched once the first frame is drawn and
// the page is idle, so that it is there when the scan answers.
type Deferred = typeof import("../deferred");
const loadDeferred = onDemand(() => import("../deferred"));

// The skeleton's animations leave a page few idle moments: half a second after the first frame
// it is fetched anyway, still long before a scan answers.
const IDLE_WAIT_MS = 500;

/** Runs `task` when the page is next idle after the coming frame; answers a cancel. */
function afterFirstFrame(task: () => void): () => void {
  let idle: (() => void) | undefined;
  const frame = requestAnimationFrame(() => {
    if (typeof window.requestIdleCallback === "function") {
      const id = window.requestIdleCallback(task, { timeout: IDLE_WAIT_MS });
      idle = () => window.cancelIdleCallback(id);
    } else {
      const id = setTimeout(task, 0);
      idle = () => clearTimeout(id);
    }
  });
  return () => {
    cancelAnimationFrame(frame);
    idle?.();
  };
}

// An engine keeps a module that failed to load (WebKit does): only a new page fetches it again.
const reloadPage = () => window.location.reload();

const PANEL_EASE = [0.16, 1, 0.3, 1] as const;

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target.isContentEditable;
}

/** A tab's panel content; a newly chosen tab starts at its top, not where the last one was left. */
function FromTop({ children }: { children: ReactNode }) {
  useLayoutEffect(() => {
    window.scrollTo({ top: 0, left: 0, behavior: "instant" });
  }, []);
  return children;
}

export function App() {
  const [active, setActive] = useState<TabKey>(() => tabFromHash(window.location.hash));
  const [scan, setScan] = useState<ScanResult | null>(null);
  const [appInfo, setAppInfo] = useState<AppInfo | null>(null);
  const [loading, setLoading] = useState(true);
  const [scanning, setScanning] = useState(false);
  const [scanError, setScanError] = useState<string | null>(null);
  const [toast, setToast] = useState<ToastState | null>(null);
  const [elevating, setElevating] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  // Mounted from its first opening on, so that it can play its closing.
  const [aboutUsed, setAboutUsed] = useState(false);
  const [deferred, setDeferred] = useState<Deferred | null>(null);
  const [deferredFault, setDeferredFault] = useState<string | null>(null);
  const started = useRef(false);
  const mounted = useRef(false);
  const lastToastId = useRef(0);
  const reduced = useReducedMotionOnce();

  const scanRef = useRef(scan);
  scanRef.current = scan;
  const infoRef = useRef(appInfo);
  infoRef.current = appInfo;

  const notify = useCallback((message: string, tone: ToastState["tone"] = "ok") => {
    // Ids are creation times; two toasts in one millisecond still differ.
    const id = Math.max(Date.now(), lastToastId.current + 1);
    lastToastId.current = id;
    setToast({ id, message, tone });
  }, []);

  // One scan at a time: a request while one is pending adds nothing, it is answered by that run.
  const scanPending = useRef(false);
  const runScan = useCallback(() => {
    if (scanPending.current) return;
    scanPending.current = true;
    setScanning(true);
    setScanError(null);
    fetchScan()
      .then(
        (result) => {
          if (mounted.current) setScan(result);
        },
        (error: unknown) => {
          if (mounted.current) setScanError(errorText(error) || EMPTY_SCAN_TEXT);
        },
      )
      .finally(() => {
        scanPending.current = false;
        if (!mounted.current) return;
        setScanning(false);
        setLoading(false);
      });
  }, []);

  const chooseTab = useCallback((key: unknown) => {
    if (!isTabKey(key)) return;
    setActive(key);
    try {
      window.history.replaceState(window.history.state, "", `#${key}`);
    } catch {
      // the address only mirrors the tab; the tab has changed anyway
    }
  }, []);

  const runExport = useCallback(
    (kind: ExportKind) => {
      // The export answers its own outcome; only the file that holds it can fail to come.
      loadDeferred()
        .then(
          ({ exportReport }) => exportReport(kind, scanRef.current, infoRef.current),
          () => ({ message: `导出失败：${LOAD_FAULT_TEXT}`, tone: "err" as const }),
        )
        .then((outcome) => notify(outcome.message, outcome.tone));
    },
    [notify],
  );

  const openAbout = useCallback(() => {
    setAboutUsed(true);
    setAboutOpen(true);
    loadDeferred().catch(() => {
      if (!mounted.current) return;
      setAboutOpen(false);
      notify(`关于面板没有打开：${LOAD_FAULT_TEXT}`, "err");
    });
  }, [notify]);

  const elevate = useCallback(() => {
    setElevating(true);
    relaunchElevated()
      .then(
        () => notify("正在申请管理员权限，程序会重新启动", "ok"),
        (error: unknown) => notify(`提权失败：${errorText(error)}`, "err"),
      )
      .finally(() => {
        if (mounted.current) setElevating(false);
      });
  }, [notify]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // One first scan per page load.
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    runScan();
    fetchAppInfo().then(
      (info) => {
        if (mounted.current) setAppInfo(info);
      },
      () => {},
    );
  }, [runScan]);

  // A failure here shows when the file is needed, which tries again.
  useEffect(() => afterFirstFrame(() => void loadDeferred().catch(() => {})), []);

  // Fetched once there is a report to show or the about panel is asked for; a failed fetch is
  // tried again with the next report.
  const needDeferred = scan !== null || aboutUsed;
  useEffect(() => {
    if (!needDeferred || deferred) return;
    setDeferredFault(null);
    loadDeferred().then(
      (m) => {
        if (mounted.current) setDeferred(m);
      },
      (error: unknown) => {
        if (mounted.current) setDeferredFault(errorText(error));
      },
    );
  }, [needDeferred, deferred, scan]);

  useEffect(() => {
    const onHash = () => setActive(tabFromHash(window.location.hash));
    window.addEventListener("hashchange", onHash);
    return () => window.removeEventListener("hashchange", onHash);
  }, []);

  useEffect(() => {
    const root = document.documentElement;
    const sync = () => root.classList.toggle("qhidden", document.hidden);
    sync();
    document.addEventListener("visibilitychange", sync);
    return () => {
      document.removeEventListener("visibilitychange", sync);
      root.classList.remove("qhidden");
    };
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || e.shiftKey) return;
      if (isEditable(e.target)) return;
      const key = e.key.toLowerCase();
      // A held key repeats: only its first press counts.
      if (e.repeat) {
        if (key === "r" || key === "e" || (key >= "1" && key <= "4" && key.length === 1)) e.preventDefault();
        return;
      }
      if (key === "r") {
        e.preventDefault();
        runScan();
      } else if (key === "e") {
        e.preventDefault();
        runExport("html");
      } else if (key >= "1" && key <= "4" && key.length === 1) {
        e.preventDefault();
        chooseTab(tabList[Number(key) - 1].key);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [runScan, runExport, chooseTab]);

  // Until the views are there the skeleton stays, so that the panel comes whole.
  const showSkeleton = (loading && !scan) || (scan !== null && !deferred && deferredFault === null);
  // Each choice of a tab mounts its panel anew: a panel chosen again while it still fades out
  // would otherwise come back with its old state (the monitor's history among it).
  const shown = useRef({ tab: active, round: 0 });
  if (shown.current.tab !== active) shown.current = { tab: active, round: shown.current.round + 1 };
  const version = appInfo?.version ? appInfo.version : FALLBACK_VERSION;
  const notElevated = scan !== null && scan.meta?.isAdmin === false;

  return (
    <div className="app">
      <div className="bg-figure" aria-hidden="true">
        <img src={silhouetteUrl} alt="" draggable={false} />
      </div>
      <TitleBar />
      <header className="app-header">
        <div className="app-header__row">
          <TabStrip tabs={tabList} active={active} onChange={chooseTab} />
          <Toolbar scanning={scanning} canExport={scan !== null} onRescan={runScan} onExport={runExport} />
        </div>
      </header>
      {/* A render fault below the tab strip shows the error card in the page; the title bar,
          the tab strip and the toolbar stay usable. Another tab or a new report tries again. */}
      <FaultBoundary
        resetKeys={[active, scan]}
        fallback={(message, reset) => (
          <main className="page-shell">
            <ScanErrorCard
              kind="render"
              message={message}
              onRetry={() => {
                reset();
                runScan();
              }}
            />
          </main>
        )}
      >
        <main className="page-shell">
          {notElevated && (
            <ElevationNotice gains={Array.isArray(scan.meta.elevationGains) ? scan.meta.elevationGains : []} busy={elevating} onElevate={elevate} />
          )}
          {scanError !== null && scan !== null && (
            <div className="error-inline" role="alert">
              <AlertTriangle size={14} strokeWidth={2} aria-hidden="true" />
              <span>重新扫描没有完成：{scanError}（下面仍是上一次的结果）</span>
            </div>
          )}
          {showSkeleton ? (
            <LoadingSkeleton />
          ) : scan !== null && deferred ? (
            <div className={notElevated ? "panel-host panel-host--notice" : "panel-host"}>
              <AnimatePresence mode="wait" initial={false}>
                <motion.div
                  key={`${active}:${shown.current.round}`}
                  role="tabpanel"
                  id={`panel-${active}`}
                  aria-labelledby={`tab-${active}`}
                  className="tab-panel"
                  initial={reduced ? false : { opacity: 0, y: 4 }}
                  animate={{ opacity: 1, y: 0 }}
                  exit={reduced ? { opacity: 0, transition: { duration: 0 } } : { opacity: 0, y: -4 }}
                  transition={{ duration: reduced ? 0 : 0.22, ease: PANEL_EASE }}
                >
                  <FromTop>
                    {active === "dashboard" && <deferred.DashboardView scan={scan} notify={notify} />}
                    {active === "runtime" && <deferred.RuntimeView scan={scan} baseIndex={0} />}
                    {active === "compat" && <deferred.CompatView scan={scan} baseIndex={0} />}
                    {active === "monitor" && <deferred.MonitorView baseIndex={0} />}
                  </FromTop>
                </motion.div>
              </AnimatePresence>
            </div>
          ) : scan !== null && deferredFault !== null ? (
            <ScanErrorCard kind="load" message={deferredFault} onRetry={reloadPage} />
          ) : (
            <ScanErrorCard message={scanError || EMPTY_SCAN_TEXT} onRetry={runScan} />
          )}
        </main>
        <AppFooter version={version} onAbout={openAbout} />
        {aboutUsed && deferred && <deferred.AboutDialog open={aboutOpen} version={version} onClose={() => setAboutOpen(false)} />}
      </FaultBoundary>
      <Toast toast={toast} onClose={() => setToast(null)} />
    </div>
  );
}
