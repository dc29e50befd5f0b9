import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Check, CircuitBoard, Copy, Cpu, Gauge, HardDrive, MemoryStick, Monitor, Network, ShieldCheck, Sparkles, Terminal } from "lucide-react";
import portraitUrl from "../../assets/pictures/portrait.webp";
import { Bar, Card, Hint, InfoGrid, InfoRow, NewspaperColumns, ScoreGauge, StatusDot, Tag } from "../components";
import type { ColumnRule } from "../components/NewspaperColumns";
import {
  formatBytes,
  formatCores,
  formatDate,
  formatDateTime,
  formatDuration,
  formatFreq,
  formatPercent,
  joinOrUnknown,
  textOr,
  yesNo,
} from "../lib/formatters";
import { display } from "../lib/faces";
import type { BarTone, TagTone } from "../lib/labels";
import { scoreLevel, scoreTier } from "../lib/score";
import { copyText } from "../platform";
import { Button } from "../frame/Button";
import type { ToastState } from "../frame/Toast";
import type { DiskInfo, GpuInfo, MemoryModule, MotherboardInfo, NetworkAdapter, ScanResult, SecurityInfo, StatusWord } from "../types";
import { configCode, copyTextFallback } from "./configCode";

type Notify = (message: string, tone?: ToastState["tone"]) => void;

const COPIED_MS = 1800;
// Three columns; two at 1080px or less; one at 720px or less.
const DASHBOARD_COLUMNS: readonly ColumnRule[] = [
  ["(max-width: 720px)", 1],
  ["(max-width: 1080px)", 2],
];
const filled = (t: string | null | undefined): t is string => typeof t === "string" && t.trim() !== "";
const list = <T,>(v: T[] | null | undefined): T[] => (Array.isArray(v) ? v : []);
const usageTone = (pct: number | null | undefined): BarTone => ((pct ?? 0) >= 90 ? "fail" : (pct ?? 0) >= 75 ? "warn" : "default");

export function DashboardView({ scan, notify }: { scan: ScanResult; notify: Notify }) {
  return (
    <div className="dashboard">
      <div className="score-row">
        <ScoreCard scan={scan} />
        <SubScoreCard scan={scan} />
      </div>
      <NewspaperColumns className="cards-grid" rules={DASHBOARD_COLUMNS} wide={3}>
        <SystemCard scan={scan} />
        <CpuCard scan={scan} />
        <MemoryCard scan={scan} />
        <GraphicsCard scan={scan} />
        <DiskCard disks={list(scan.disks)} />
        <NetworkCard scan={scan} />
        <SecurityCard security={scan.security ?? ({} as SecurityInfo)} />
        <BoardCard board={scan.motherboard ?? ({} as MotherboardInfo)} />
      </NewspaperColumns>
      <ConfigCard code={configCode(scan)} notify={notify} />
    </div>
  );
}

const levelDot: Record<string, StatusWord> = { ok: "pass", warn: "warn", fail: "fail" };

function ScoreCard({ scan }: { scan: ScanResult }) {
  const level = scoreLevel(scan.score?.total);
  const meta = scan.meta;
  const seconds = typeof meta?.scanMs === "number" ? (meta.scanMs / 1000).toFixed(1) : "未知";
  return (
    <Card className="score-card" index={0}>
      <div className="score-card__gauge">
        <ScoreGauge value={scan.score?.total} unit="综合评分" />
      </div>
      <div className="score-card__level">
        <StatusDot status={levelDot[level.tone] ?? "unknown"} />
        <span className="score-card__level-text">{level.label}</span>
      </div>
      <p className="score-card__hand">{level.hand}</p>
      <div className="score-card__foot">
        <p className="score-card__meta">
          采集耗时 {seconds} 秒 · <span className="nowrap">{formatDateTime(meta?.generatedAt)}</span>
          <br />
          {meta?.isAdmin === true ? "管理员权限 · 明细完整" : "普通权限 · 部分明细不可用"}
        </p>
        <img className="score-card__portrait" src={portraitUrl} alt="" aria-hidden="true" width={92} height={124} draggable={false} />
      </div>
    </Card>
  );
}

function SubScoreCard({ scan }: { scan: ScanResult }) {
  const parts = list(scan.score?.parts);
  return (
    <Card title={display("五维子分")} icon={Gauge} extra={<span className="tiny">按权重加权</span>} index={1}>
      {parts.length === 0 ? (
        <Hint>评分明细未检测到。</Hint>
      ) : (
        <div className="dims">
          {parts.map((p, i) => {
            const tier = scoreTier(p.score);
            return (
              <div className="dim" key={`${p.key}-${i}`}>
                <div className="dim__head">
                  <span className="dim__label">{p.label}</span>
                  <span className="dim__weight">权重 {Math.round((p.weight ?? 0) * 100)}%</span>
                  <span className={`dim__score dim__score--${tier}`}>{p.score ?? display("未知")}</span>
                </div>
                <Bar value={p.score} size="md" tone={tier} className="dim__track" label={`${p.label} ${p.score ?? "未知"} 分`} />
                <p className="dim__note">{textOr(p.note, "暂无依据说明")}</p>
              </div>
            );
          })}
        </div>
      )}
    </Card>
  );
}

function SystemCard({ scan }: { scan: ScanResult }) {
  const s = scan.system ?? ({} as ScanResult["system"]);
  const activated = s.activation === "已激活";
  const activation = filled(s.activation) ? `${s.activation.trim()}${filled(s.activationType) ? `（${s.activationType}）` : ""}` : "未知";
  const resolution = filled(s.resolution)
    ? `${s.resolution}${s.refreshHz !== null && s.refreshHz !== undefined && s.refreshHz !== 0 ? ` @ ${s.refreshHz}Hz` : ""}`
    : "未知";
  return (
    <Card title={display("系统")} icon={Monitor} index={2}>
      <InfoGrid>
        <InfoRow
          k="操作系统"
          v={
            <>
              {textOr(s.caption)}
              {filled(s.displayVersion) && (
                <>
                  {" "}
                  <Tag tone="outline">{s.displayVersion}</Tag>
                </>
              )}
            </>
          }
        />
        <InfoRow k="版本" v={filled(s.version) ? `${s.version.trim()}${filled(s.ubr) ? ` · UBR ${s.ubr}` : ""}` : "未知"} mono />
        <InfoRow k="激活" v={activation} tone={activated ? "ok" : "default"} />
        <InfoRow k="运行时长" v={formatDuration(s.uptimeSec)} />
        <InfoRow k="分辨率" v={resolution} />
        <InfoRow k="计算机名" v={`${textOr(s.hostname)} · ${textOr(s.username)}`} mono />
        <InfoRow k="电源计划" v={textOr(s.powerPlan)} />
        <InfoRow k="安装日期" v={formatDate(s.installDate)} />
      </InfoGrid>
    </Card>
  );
}

function CpuCard({ scan }: { scan: ScanResult }) {
  const c = scan.cpu ?? ({} as ScanResult["cpu"]);
  const virt = c.virtualization === true ? "虚拟化已开启" : c.virtualization === false ? "虚拟化未开启" : "虚拟化未知";
  const instructions = list(c.instructions);
  return (
    <Card title={display("处理器")} icon={Cpu} index={3}>
      <InfoGrid>
        <InfoRow k="型号" v={textOr(c.brand)} />
        <InfoRow
          k="核心"
          v={
            <>
              {formatCores(c.physicalCores, c.logicalCores)}
              {filled(c.arch) && (
                <>
                  {" "}
                  <Tag tone="muted" className="nowrap">
                    {c.arch}
                  </Tag>
                </>
              )}
            </>
          }
        />
        <InfoRow k="频率" v={`${formatFreq(c.baseMhz)} → ${formatFreq(c.maxMhz)}`} mono />
        <InfoRow k="当前频率" v={formatFreq(c.currentMhz)} mono />
        <InfoRow k="缓存" v={`L2 ${formatBytes(c.l2Bytes)} · L3 ${formatBytes(c.l3Bytes)}`} mono />
        <InfoRow k="插槽" v={`${textOr(c.socket)} · ${virt}`} />
      </InfoGrid>
      {instructions.length > 0 && (
        <div className="inline-tags">
          {instructions.map((name, i) => (
            <Tag tone="outline" key={`${name}-${i}`}>
              {name}
            </Tag>
          ))}
        </div>
      )}
    </Card>
  );
}

function moduleMeta(m: MemoryModule): string {
  const speed = m.speedMhz ? `${m.speedMhz} MHz` : m.ratedMhz ? `${m.ratedMhz} MHz` : "";
  const pieces = [m.type, speed, m.manufacturer, m.formFactor].filter(filled);
  return pieces.length ? pieces.join(" · ") : "规格未知";
}

function MemoryCard({ scan }: { scan: ScanResult }) {
  const m = scan.memory ?? ({} as ScanResult["memory"]);
  const modules = list(m.modules);
  const channel = m.dualChannelHint === true ? "双通道" : m.dualChannelHint === false ? "单通道" : "未知";
  return (
    <Card title={display("内存")} icon={MemoryStick} index={4}>
      <div className="mem-top">
        <span className="mem-top__used">{formatBytes(m.usedBytes, display("未知"))}</span>
        <span className="mem-top__total">/ {formatBytes(m.totalBytes)}</span>
        <span className="mem-top__pct">已用 {formatPercent(m.usedPct, 1)}</span>
      </div>
      <Bar value={m.usedPct} size="lg" tone={usageTone(m.usedPct)} label="内存使用率" />
      <div className="mem-stats">
        <div className="mem-stat">
          <span className="mem-stat__k">总容量</span>
          <span className="mem-stat__v">{formatBytes(m.totalBytes)}</span>
        </div>
        <div className="mem-stat">
          <span className="mem-stat__k">可用</span>
          <span className="mem-stat__v">{formatBytes(m.availableBytes)}</span>
        </div>
        <div className="mem-stat">
          <span className="mem-stat__k">通道</span>
          <span className="mem-stat__v">{channel}</span>
        </div>
      </div>
      {modules.length === 0 ? (
        <Hint>未检测到内存条明细。</Hint>
      ) : (
        <div className="modules">
          {modules.map((mod, i) => (
            <div className="module" key={i}>
              <div className="module__row">
                <span className="module__name ellipsis" title={filled(mod.partNumber) ? mod.partNumber : undefined}>
                  {textOr(mod.slot, `内存条 ${i + 1}`)} · {textOr(mod.partNumber, "型号未知")}
                </span>
                <span className="module__size">{formatBytes(mod.capacityBytes)}</span>
              </div>
              <div className="module__meta">{moduleMeta(mod)}</div>
            </div>
          ))}
        </div>
      )}
    </Card>
  );
}

function Adapter({ gpu }: { gpu: GpuInfo }) {
  const kind = gpu.discrete === true ? "独立显卡" : gpu.discrete === false ? "集成显卡" : "类型未知";
  return (
    <div className="adapter">
      <div className="adapter__name ellipsis" title={gpu.name ?? undefined}>
        {textOr(gpu.name)}
      </div>
      <div className="adapter__tags">
        <Tag>{formatBytes(gpu.vramBytes)} 显存</Tag>
        <Tag tone="muted">{kind}</Tag>
        {filled(gpu.status) && <Tag tone="outline">{gpu.status}</Tag>}
      </div>
      <InfoGrid>
        <InfoRow k="驱动版本" v={textOr(gpu.driverVersion)} mono />
        <InfoRow k="驱动日期" v={formatDate(gpu.driverDate)} />
      </InfoGrid>
    </div>
  );
}

function GraphicsCard({ scan }: { scan: ScanResult }) {
  const gpus = list(scan.gpus);
  const displays = list(scan.displays);
  return (
    <Card title={display("显卡")} icon={Monitor} extra={<Tag tone="muted">{gpus.length} 个适配器</Tag>} index={5}>
      {gpus.length === 0 ? <Hint>未检测到显卡。</Hint> : gpus.map((g, i) => <Adapter gpu={g} key={i} />)}
      {displays.length > 0 && (
        <div className="display-block">
          <div className="display-block__head">显示器</div>
          {displays.map((d, i) => {
            const pieces = [
              filled(d.resolution) ? d.resolution : "",
              d.refreshHz ? `${d.refreshHz}Hz` : "",
              d.sizeInch ? `${d.sizeInch}″` : "",
              d.primary === true ? "主屏" : "",
            ].filter(Boolean);
            return (
              <div className="display-row" key={i}>
                <span className="display-row__name ellipsis" title={filled(d.name) ? d.name : undefined}>
                  {textOr(d.name, `显示器 ${i + 1}`)}
                </span>
                <span className="display-row__meta">{pieces.join(" · ")}</span>
              </div>
            );
          })}
        </div>
      )}
    </Card>
  );
}

const HEALTH: Record<string, { word: string; tone: TagTone }> = {
  healthy: { word: "健康", tone: "ok" },
  warning: { word: "有警告", tone: "warn" },
  critical: { word: "异常", tone: "fail" },
};

function Disk({ disk }: { disk: DiskInfo }) {
  const health = Object.prototype.hasOwnProperty.call(HEALTH, disk.health) ? HEALTH[disk.health] : { word: "未知", tone: "muted" as const };
  const pct = disk.healthPct;
  const hasPct = pct !== null && pct !== undefined;
  const volumes = list(disk.volumes);
  return (
    <div className="disk-block">
      <div className="disk-top">
        <span className="disk-model ellipsis" title={disk.model ?? undefined}>
          {textOr(disk.model)}
        </span>
        <Tag tone={health.tone}>
          {health.word}
          {hasPct ? ` ${pct}%` : ""}
        </Tag>
      </div>
      <div className="disk-meta">
        <span>{textOr(disk.interfaceType)}</span>
        <span>{textOr(disk.mediaType)}</span>
        <span>{formatBytes(disk.totalBytes)}</span>
        <span>温度 {disk.temperatureC !== null && disk.temperatureC !== undefined ? `${disk.temperatureC} ℃` : "未知"}</span>
        <span>通电 {disk.powerOnHours !== null && disk.powerOnHours !== undefined ? `${disk.powerOnHours.toLocaleString("zh-CN")} 小时` : "未知"}</span>
      </div>
      {hasPct && <Bar value={pct} size="sm" tone={pct >= 80 ? "ok" : pct >= 50 ? "warn" : "fail"} label="硬盘健康度" />}
      {volumes.length === 0 ? (
        <Hint>该磁盘没有可用分区信息。</Hint>
      ) : (
        volumes.map((v, i) => {
          const total = v.totalBytes ?? 0;
          const used = total > 0 ? total - (v.freeBytes ?? 0) : 0;
          const share = total > 0 ? (used / total) * 100 : 0;
          return (
            <div className="volume" key={`${v.drive}-${i}`}>
              <div className="volume__head">
                <span className="volume__drive">
                  {textOr(v.drive)} {filled(v.label) ? `· ${v.label}` : ""}
                </span>
                <span className="volume__used">
                  已用 {formatBytes(used)} / {formatBytes(v.totalBytes)}
                </span>
                <span className="volume__free">剩余 {formatBytes(v.freeBytes)}</span>
              </div>
              <Bar value={share} size="sm" tone={usageTone(share)} label={`${v.drive} 使用率`} />
            </div>
          );
        })
      )}
    </div>
  );
}

function DiskCard({ disks }: { disks: DiskInfo[] }) {
  return (
    <Card title={display("硬盘")} icon={HardDrive} index={6}>
      {disks.length === 0 ? <Hint>未检测到硬盘。</Hint> : disks.map((d, i) => <Disk disk={d} key={i} />)}
    </Card>
  );
}

function NetAdapter({ adapter: a }: { adapter: NetworkAdapter }) {
  const dns = list(a.dns).join(" / ");
  return (
    <div className="adapter">
      <div className="adapter__top">
        <span className="adapter__name ellipsis" title={a.name ?? undefined}>
          {textOr(a.name)}
        </span>
        <StatusDot status={a.connected === true ? "pass" : "unknown"} />
      </div>
      <div className="adapter__tags">
        <Tag>{textOr(a.type)}</Tag>
        {filled(a.ssid) && <Tag tone="muted">{a.ssid}</Tag>}
        {a.signalPct !== null && a.signalPct !== undefined && <Tag tone="outline">信号 {Math.round(a.signalPct)}%</Tag>}
        {a.speedMbps !== null && a.speedMbps !== undefined && <Tag tone="outline">{a.speedMbps} Mbps</Tag>}
      </div>
      <InfoGrid>
        {a.connected === true ? (
          <>
            <InfoRow k="IPv4" v={textOr(a.ipv4)} mono />
            <InfoRow k="网关" v={textOr(a.gateway)} mono />
            <InfoRow k="DNS" v={dns || "未知"} mono title={dns} />
            <InfoRow k="MAC" v={textOr(a.mac)} mono />
          </>
        ) : (
          <>
            <InfoRow k="MAC" v={textOr(a.mac)} mono />
            <InfoRow k="状态" v="未连接 · 无 IP 信息" tone="warn" />
          </>
        )}
      </InfoGrid>
    </div>
  );
}

function NetworkCard({ scan }: { scan: ScanResult }) {
  const n = scan.network ?? ({} as ScanResult["network"]);
  const adapters = list(n.adapters);
  const online = n.internet === true ? "pass" : n.internet === false ? "warn" : "unknown";
  return (
    <Card title={display("网络")} icon={Network} index={7}>
      <div className="net-status">
        <span className="net-status__item">
          <StatusDot status={online} />
          {n.internet === true ? "已联网" : n.internet === false ? "未联网" : "联网未知"}
        </span>
        <span className="net-status__item">延迟 {n.latencyMs !== null && n.latencyMs !== undefined ? `${n.latencyMs} ms` : "未知"}</span>
        <span className="net-status__item">DNS {n.dnsOk === true ? "正常" : n.dnsOk === false ? "异常" : "未知"}</span>
      </div>
      {adapters.length === 0 ? <Hint>未检测到网络适配器。</Hint> : adapters.map((a, i) => <NetAdapter adapter={a} key={i} />)}
    </Card>
  );
}

function SecurityCard({ security: s }: { security: SecurityInfo }) {
  const realtime = yesNo(s.defenderRealtime, "已开启", "已关闭");
  const boot = yesNo(s.secureBoot);
  const antivirus = list(s.antivirus).join("、");
  return (
    <Card title={display("安全")} icon={ShieldCheck} index={8}>
      <InfoGrid>
        <InfoRow k="实时保护" v={realtime.text} tone={realtime.tone} />
        <InfoRow k="第三方杀软" v={antivirus || "未检测到"} title={antivirus || "未检测到"} />
        <InfoRow k="防火墙" v={textOr(s.firewall)} />
        <InfoRow k="用户账户控制" v={textOr(s.uac)} />
        <InfoRow k="安全启动" v={boot.text} tone={boot.tone} />
        <InfoRow k="TPM" v={textOr(s.tpm)} />
      </InfoGrid>
    </Card>
  );
}

function BoardCard({ board: b }: { board: MotherboardInfo }) {
  const boot = yesNo(b.secureBoot);
  const tpm = filled(b.tpmVersion)
    ? b.tpmEnabled === true
      ? { text: `${b.tpmVersion}（已启用）`, tone: "ok" as const }
      : { text: `${b.tpmVersion}（已停用）`, tone: "warn" as const }
    : { text: "未知", tone: "default" as const };
  return (
    <Card title={display("主板与固件")} icon={CircuitBoard} index={9}>
      <InfoGrid>
        <InfoRow k="主板" v={joinOrUnknown([b.vendor, b.model])} />
        <InfoRow k="版本" v={textOr(b.version)} />
        <InfoRow k="BIOS" v={joinOrUnknown([b.biosVendor, b.biosVersion])} />
        <InfoRow k="BIOS 日期" v={formatDate(b.biosDate)} />
        <InfoRow k="固件" v={textOr(b.firmwareMode)} />
        <InfoRow k="安全启动" v={boot.text} tone={boot.tone} />
        <InfoRow k="TPM" v={tpm.text} tone={tpm.tone} />
        <InfoRow k="整机序列号" v={textOr(b.serial)} mono />
      </InfoGrid>
    </Card>
  );
}

function ConfigCard({ code, notify }: { code: string; notify: Notify }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      clearTimeout(timer.current);
    };
  }, []);

  const copy = async () => {
    let ok: boolean;
    try {
      await copyText(code);
      ok = true;
    } catch {
      ok = copyTextFallback(code);
    }
    if (!alive.current) return;
    if (ok) {
      setCopied(true);
      notify("配置码已复制到剪贴板", "ok");
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_MS);
    } else {
      notify("复制失败，可以手动选中文本复制", "err");
    }
  };

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (!(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== "c") return;
    // With a selection the webview copies it itself.
    const selection = window.getSelection();
    if (selection && !selection.isCollapsed && selection.toString() !== "") return;
    e.preventDefault();
    void copy();
  };

  return (
    <Card title={display("配置码")} icon={Terminal} className="config-card" index={10}>
      <div className="config-line">
        <div
          className="config-code"
          tabIndex={0}
          role="textbox"
          aria-readonly="true"
          aria-label="配置码，聚焦后按 Ctrl+C 复制"
          title={`${code}\n\n聚焦后按 Ctrl+C 可复制`}
          onKeyDown={onKeyDown}
        >
          {code}
        </div>
        <Button variant="ghost" icon={copied ? Check : Copy} title="复制这一行配置信息 (聚焦配置码后 Ctrl+C)" onClick={() => void copy()}>
          {copied ? "已复制" : "复制"}
        </Button>
      </div>
      <p className="tiny config-note">
        把这一行发给别人，就能一眼看清整机配置 · 聚焦配置码后按 Ctrl+C 也能复制
        <Sparkles size={12} strokeWidth={2} className="config-note__icon" aria-hidden="true" />
      </p>
    </Card>
  );
}
