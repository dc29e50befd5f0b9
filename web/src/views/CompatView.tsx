import type { CSSProperties } from "react";
import { CircleCheck, CircleHelp, CircleX, ListChecks, ShieldAlert, ShieldCheck, ShieldX, TriangleAlert, type LucideIcon } from "lucide-react";
import { Card, StatusDot, Tag } from "../components";
import { display } from "../lib/faces";
import { textOr } from "../lib/formatters";
import { statusWord, type TagTone } from "../lib/labels";
import type { ScanResult, StatusWord } from "../types";

interface VerdictEntry {
  eyebrow: string;
  title: string;
  sub: string;
  tone: "ok" | "warn" | "blocked";
}

export const verdictInfo: Readonly<Record<"ok" | "warn" | "blocked", VerdictEntry>> = {
  ok: { eyebrow: "升级体检结论", title: display("可以升级"), sub: "关键要求均已满足，可以放心升级到目标系统。", tone: "ok" },
  warn: { eyebrow: "升级体检结论", title: display("有风险项"), sub: "主要要求已满足，但存在需要注意的项目，建议先处理。", tone: "warn" },
  blocked: { eyebrow: "升级体检结论", title: display("不满足"), sub: "存在硬性条件未满足，直接升级会失败或体验很差。", tone: "blocked" },
};

export const compatStatusLabels: Readonly<Record<StatusWord, string>> = { pass: "通过", warn: "需注意", fail: "不通过", unknown: "未知" };
export const compatStatusTones: Readonly<Record<StatusWord, TagTone>> = { pass: "ok", warn: "warn", fail: "fail", unknown: "muted" };
const rowClass: Readonly<Record<StatusWord, string>> = { pass: "", warn: "is-warn", fail: "is-fail", unknown: "is-unknown" };
const icons: Readonly<Record<StatusWord, { icon: LucideIcon; color: string }>> = {
  pass: { icon: CircleCheck, color: "var(--color-ok-text)" },
  warn: { icon: TriangleAlert, color: "var(--color-warn-text)" },
  fail: { icon: CircleX, color: "var(--color-fail-text)" },
  unknown: { icon: CircleHelp, color: "var(--color-unknown-text)" },
};

const hasText = (t: string | null | undefined): t is string => typeof t === "string" && t.trim() !== "";

export function CompatStatusIcon({ status }: { status: string | null | undefined }) {
  const { icon: Icon, color } = icons[statusWord(status)];
  return <Icon size={16} strokeWidth={2} color={color} aria-hidden="true" className="compat-item__icon" />;
}

const COUNTS: readonly { status: StatusWord; word: string; key: "passCount" | "warnCount" | "failCount" | "unknownCount" }[] = [
  { status: "pass", word: "通过 ", key: "passCount" },
  { status: "warn", word: "风险 ", key: "warnCount" },
  { status: "fail", word: "不满足 ", key: "failCount" },
  { status: "unknown", word: "未知 ", key: "unknownCount" },
];

const LEGEND: readonly [StatusWord, string][] = [
  ["pass", " 通过"],
  ["warn", " 需注意"],
  ["fail", " 不通过"],
  ["unknown", " 未知"],
];

export function CompatView({ scan, baseIndex }: { scan: ScanResult; baseIndex: number }) {
  const compat = scan.compat ?? ({} as ScanResult["compat"]);
  const word = compat.verdict === "ok" || compat.verdict === "blocked" ? compat.verdict : "warn";
  const entry = verdictInfo[word];
  const VerdictIcon = compat.verdict === "ok" ? ShieldCheck : compat.verdict === "warn" ? ShieldAlert : ShieldX;
  const items = Array.isArray(compat.items) ? compat.items : [];

  return (
    <div className="compat">
      <div className={`verdict verdict--${entry.tone} card-enter`} style={{ "--delay": `${baseIndex * 45}ms` } as CSSProperties}>
        <div className="verdict__icon" aria-hidden="true">
          <VerdictIcon size={28} strokeWidth={1.8} />
        </div>
        <div className="verdict__body">
          <div className="verdict__eyebrow">{entry.eyebrow}</div>
          <h2 className="verdict__title">{entry.title}</h2>
          <p className="verdict__sub">{entry.sub}</p>
        </div>
        <div className="verdict__counts">
          {COUNTS.map((c) => (
            <span className="count-pill" key={c.status}>
              <StatusDot status={c.status} />
              {c.word}
              <b>{compat[c.key] ?? 0}</b>
            </span>
          ))}
        </div>
      </div>

      <Card
        title={display("逐项检测")}
        icon={ListChecks}
        className="compat-card"
        index={baseIndex + 1}
        extra={<span className="tiny">共 {items.length} 项</span>}
      >
        <div className="compat-legend">
          {LEGEND.map(([status, text]) => (
            <span className="compat-legend__item" key={status}>
              <StatusDot status={status} />
              {text}
            </span>
          ))}
        </div>
        {items.length === 0 ? (
          <p className="tiny">未检测到兼容性项目。</p>
        ) : (
          <div className="compat-list">
            <div className="compat-head" aria-hidden="true">
              <span />
              <span>检测项</span>
              <span>实测值</span>
              <span>要求</span>
              <span className="compat-head__flag">结论</span>
            </div>
            {items.map((item, i) => {
              const status = statusWord(item.status);
              return (
                <div className={`compat-item ${rowClass[status]}`.trim()} key={`${item.id}-${i}`}>
                  <CompatStatusIcon status={status} />
                  <div className="compat-item__name">
                    {textOr(item.name)}
                    {hasText(item.detail) && <div className="compat-item__detail">{item.detail}</div>}
                  </div>
                  <div className="compat-item__v" data-label="实测">
                    <span className="compat-item__label" aria-hidden="true">
                      实测
                    </span>
                    {textOr(item.actual)}
                  </div>
                  <div className="compat-item__v" data-label="要求">
                    <span className="compat-item__label" aria-hidden="true">
                      要求
                    </span>
                    {textOr(item.requirement)}
                  </div>
                  <div className="compat-item__flag">
                    <Tag tone={compatStatusTones[status]}>{compatStatusLabels[status]}</Tag>
                  </div>
                  {hasText(item.reason) && status !== "pass" && (
                    <div className="compat-item__reason">
                      <TriangleAlert size={12} strokeWidth={2} aria-hidden="true" />
                      <span>{item.reason}</span>
                    </div>
                  )}
                </div>
              );
            })}
          </div>
        )}
      </Card>
    </div>
  );
}
