import { useEffect, useState, type CSSProperties } from "react";
import { Activity, Cpu, HardDrive, MemoryStick, Network } from "lucide-react";
import { Bar, Card, Sparkline, StatusDot, Tag } from "../components";
import { display } from "../lib/faces";
import { clampPct, formatBytes, formatClock, formatDuration, formatFreq, formatPercent, formatRate } from "../lib/formatters";
import { errorText, fetchLiveSnapshot } from "../platform";
import type { LiveSnapshot } from "../types";

export const HISTORY_POINTS = 60;
const TICK_MS = 1000;
const NONE = "--";
const CRIMSON = "var(--color-crimson)";
const AMBER = "var(--color-amber)";

// One call in flight across the whole page: a view that is left and entered
// again while a call is pending must not start a second one beside it.
let inFlight = false;

export interface LiveState {
  history: LiveSnapshot[];
  error: string | null;
  hidden: boolean;
}

/** Samples once a second while mounted and the page is visible; keeps the last 60 answers. */
export function useLivePoller(): LiveState {
  const [history, setHistory] = useState<LiveSnapshot[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [hidden, setHidden] = useState(() => document.hidden);

  useEffect(() => {
    const onVisibility = () => setHidden(document.hidden);
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, []);

  useEffect(() => {
    if (hidden) return;
    let running = true;
    const tick = () => {
      if (inFlight) return;
      inFlight = true;
      fetchLiveSnapshot()
        .then(
          (sample) => {
            if (!running) return;
            setHistory((h) => {
              const next = [...h, sample];
              return next.length > HISTORY_POINTS ? next.slice(next.length - HISTORY_POINTS) : next;
            });
            setError(null);
          },
          (e: unknown) => {
            if (running) setError(errorText(e));
          },
        )
        .finally(() => {
          inFlight = false;
        });
    };
    tick();
    const timer = setInterval(tick, TICK_MS);
    return () => {
      running = false;
      clearInterval(timer);
    };
  }, [hidden]);

  return { history, error, hidden };
}

function MetricValue({ value, style }: { value: string; style?: CSSProperties }) {
  // Keyed by its text: each new value replays the pulse.
  return (
    <span key={value} className="metric-hero__value metric-pulse" style={style}>
      {value}
    </span>
  );
}

const usageTone = (pct: number | undefined) => (pct === undefined ? "default" : pct >= 90 ? "fail" : pct >= 75 ? "warn" : "default");
const coreFill = (v: number) => (v >= 90 ? "core__fill core__fill--hot" : v >= 65 ? "core__fill core__fill--warn" : "core__fill");

export function MonitorView({ baseIndex }: { baseIndex: number }) {
  const { history, error, hidden } = useLivePoller();
  const latest = history.length ? history[history.length - 1] : undefined;
  const zeroed = (v: number | null | undefined) => v ?? 0;
  const cpuSeries = history.map((s) => s.cpuUsage);
  const rxSeries = history.map((s) => s.netRxBps);
  const txSeries = history.map((s) => s.netTxBps);
  const cores = latest && Array.isArray(latest.cpuPerCore) ? latest.cpuPerCore : [];
  const memShare = latest && latest.memTotalBytes > 0 ? (latest.memUsedBytes / latest.memTotalBytes) * 100 : undefined;
  const memFree = latest && latest.memTotalBytes > 0 ? latest.memTotalBytes - latest.memUsedBytes : undefined;
  const showDisk = latest !== undefined && latest.diskReadBps !== null && latest.diskReadBps !== undefined;
  const cpuText = formatPercent(latest?.cpuUsage, 1, NONE);

  return (
    <div className="monitor">
      <div className="mon-topline">
        <span className="mon-live">
          <StatusDot status={hidden ? "unknown" : "pass"} pulse={!hidden} />
          {hidden ? "已暂停（页面不可见）" : "实时采集中"}
        </span>
        <span>每秒采样一次 · 保留最近 {HISTORY_POINTS} 个点</span>
        {latest && <span>最后更新 {formatClock(latest.ts)}</span>}
        {error !== null && (
          <Tag tone="fail" title={error}>
            采样失败
          </Tag>
        )}
      </div>

      <div className="mon-grid">
        <Card title={display("处理器占用")} icon={Cpu} index={baseIndex} className="mon-span-2" extra={<span className="tiny">最近 60 秒</span>}>
          <div className="metric-hero">
            <MetricValue value={cpuText} />
            <span className="metric-hero__unit">CPU</span>
            <span className="metric-hero__aside">
              当前频率 {formatFreq(latest?.cpuFreqMhz, NONE)}
              <br />
              已运行 {formatDuration(latest?.uptimeSec, NONE)}
            </span>
          </div>
          <Sparkline
            className="mon-chart mon-chart--lg"
            series={[{ data: cpuSeries, color: CRIMSON, area: true }]}
            max={100}
            gridValues={[25, 50, 75]}
            refValue={latest?.cpuUsage ?? undefined}
            refLabel={latest ? `当前 ${cpuText}` : undefined}
            emptyText="正在采样…"
          />
        </Card>

        <Card title={display("内存")} icon={MemoryStick} index={baseIndex + 1} extra={<span className="tiny">{history.length} 个样本</span>}>
          <div className="metric-hero">
            <MetricValue value={formatPercent(memShare, 1, NONE)} />
            <span className="metric-hero__unit">已用</span>
            <span className="metric-hero__aside">
              {formatBytes(latest?.memUsedBytes, NONE)} / {formatBytes(latest?.memTotalBytes, NONE)}
              <br />
              可用 {formatBytes(memFree, NONE)}
            </span>
          </div>
          <Bar value={memShare ?? 0} size="lg" tone={usageTone(memShare)} label="内存使用率" className="mon-mem-bar" />
          <div className="mem-meta">
            <span>
              交换 {formatBytes(latest?.swapUsedBytes, NONE)} / {formatBytes(latest?.swapTotalBytes, NONE)}
            </span>
            <span>总内存 {formatBytes(latest?.memTotalBytes, NONE)}</span>
          </div>
        </Card>

        <Card title={display("网络")} icon={Network} index={baseIndex + 2}>
          <div className="metric-hero">
            <MetricValue value={formatRate(latest?.netRxBps, NONE)} style={{ fontSize: 30, letterSpacing: 0 }} />
            <span className="metric-hero__unit">下行</span>
            <span className="metric-hero__aside">
              上行 {formatRate(latest?.netTxBps, NONE)}
              <br />
              {latest ? formatClock(latest.ts) : "等待采样"}
            </span>
          </div>
          <Sparkline
            className="mon-chart mon-chart--md"
            series={[
              { data: rxSeries, color: CRIMSON, area: true },
              { data: txSeries, color: AMBER },
            ]}
            emptyText="正在采样…"
          />
          <div className="spark-legend">
            <span className="spark-legend__item spark-legend__item--rx">
              <i className="spark-legend__swatch" style={{ background: CRIMSON }} />
              下行 {formatRate(latest?.netRxBps, NONE)}
            </span>
            <span className="spark-legend__item spark-legend__item--tx">
              <i className="spark-legend__swatch" style={{ background: AMBER }} />
              上行 {formatRate(latest?.netTxBps, NONE)}
            </span>
          </div>
        </Card>

        <Card title={display("每核占用")} icon={Activity} index={baseIndex + 3} className="mon-span-2" extra={<span className="tiny">{cores.length} 个逻辑核心</span>}>
          {cores.length === 0 ? (
            <p className="tiny">正在采样…</p>
          ) : (
            <div className="core-grid">
              {cores.map((load, i) => {
                const v = clampPct(load);
                const n = i + 1;
                return (
                  <div className="core" key={i} title={`核心 ${n} · ${Math.round(v)}%`}>
                    <span className="core__index mono">{String(n).padStart(2, "0")}</span>
                    <span className="core__track">
                      <span className={coreFill(v)} style={{ width: `${Math.max(v, 1.5)}%` }} />
                    </span>
                    <span className="core__value">{Math.round(v)}%</span>
                  </div>
                );
              })}
            </div>
          )}
        </Card>

        {showDisk && latest && (
          <Card
            title={display("磁盘读写")}
            icon={HardDrive}
            index={baseIndex + 4}
            className="mon-span-2"
            extra={
              <span className="tiny">
                读 {formatRate(latest.diskReadBps, NONE)} · 写 {formatRate(latest.diskWriteBps, NONE)}
              </span>
            }
          >
            <Sparkline
              className="mon-chart mon-chart--md"
              series={[
                { data: history.map((s) => zeroed(s.diskReadBps)), color: CRIMSON, area: true },
                { data: history.map((s) => zeroed(s.diskWriteBps)), color: AMBER },
              ]}
              emptyText="正在采样…"
            />
            <div className="spark-legend">
              <span className="spark-legend__item spark-legend__item--rx">
                <i className="spark-legend__swatch" style={{ background: CRIMSON }} />
                读取
              </span>
              <span className="spark-legend__item spark-legend__item--tx">
                <i className="spark-legend__swatch" style={{ background: AMBER }} />
                写入
              </span>
            </div>
          </Card>
        )}
      </div>
    </div>
  );
}
