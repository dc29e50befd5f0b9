import { Boxes, Sparkles } from "lucide-react";
import { Card, NewspaperColumns, StatusDot } from "../components";
import type { ColumnRule } from "../components/NewspaperColumns";
import { display, hand } from "../lib/faces";
import { textOr } from "../lib/formatters";
import type { ScanResult, SoftwareItem } from "../types";
import { runtimeGroups, softwareGroups, trimQuotes, usageHint, type RuntimeGroup } from "./runtimeGroups";

// Two columns; one at 900px or less.
const GROUP_COLUMNS: readonly ColumnRule[] = [["(max-width: 900px)", 1]];

const hasText = (t: string | null | undefined): t is string => typeof t === "string" && t.trim() !== "";

export function RuntimeView({ scan, baseIndex }: { scan: ScanResult; baseIndex: number }) {
  const groups = runtimeGroups(scan);
  const software = Array.isArray(scan.runtime?.software) ? scan.runtime.software : [];
  const running = software.filter((s) => s.running === true).length;
  const ready = groups.filter((g) => g.status === "pass").length;
  const listed = softwareGroups(scan);

  return (
    <div className="runtime">
      <div className="runtime-quote">
        <Sparkles size={18} strokeWidth={2} className="runtime-quote__icon" aria-hidden="true" />
        <p className="runtime-quote__text">
          {usageHint(scan)}{" "}
          <span className="nowrap">
            <strong>{ready}</strong> / <strong>{groups.length}</strong>
          </span>{" "}
          {hand("项运行环境已就绪")}
          {software.length > 0 ? (
            <>
              {hand("，另外找到 ")}
              <strong>{software.length}</strong>
              {hand(" 个常用软件")}
              {running > 0 && (
                <>
                  {hand("（")}
                  <span className="runtime-quote__num">{running}</span>
                  {hand(" 个正在运行）")}
                </>
              )}
              {hand("。")}
            </>
          ) : (
            hand("。")
          )}
        </p>
      </div>

      <Card
        title={display("已安装软件")}
        icon={Boxes}
        className="software-card"
        index={baseIndex}
        extra={<span className="tiny">{software.length > 0 ? `${software.length} 个` : "未检测到"}</span>}
      >
        {software.length === 0 ? (
          <div className="software-empty">
            <p className="software-empty__hand">{hand("Velmar没找到这些软件呢")}</p>
            <p className="tiny">没有检测到这类软件</p>
          </div>
        ) : (
          <div className="software-groups">
            {listed.map((g) => (
              <div className="software-group" key={g.key}>
                <div className="software-group__head">
                  <span className="software-group__title">{g.title}</span>
                  <span className="software-group__count">{g.items.length}</span>
                  {g.items.some((s) => s.running === true) && <span className="software-group__live">运行中</span>}
                </div>
                <div className="software-list">
                  {g.items.map((s, i) => (
                    <SoftwareRow item={s} key={i} />
                  ))}
                </div>
              </div>
            ))}
          </div>
        )}
        <p className="software-foot tiny">绿点＝后台服务/进程正在运行 · 悬停行可看端口、引擎版本等备注</p>
      </Card>

      <h2 className="runtime-section-head">
        <span className="runtime-section-head__title">{display("运行环境")}</span>
        <span className="runtime-section-head__count">
          {ready} / {groups.length} 组已就绪
        </span>
      </h2>

      <NewspaperColumns className="env-groups" rules={GROUP_COLUMNS} wide={2}>
        {groups.map((g, i) => (
          <EnvCard group={g} index={baseIndex + i} key={g.key} />
        ))}
      </NewspaperColumns>

      <p className="env-foot tiny">
        共 {groups.length} 组运行环境 · 已检测到 {ready} 组 · PowerShell {textOr(scan.runtime?.powershellVersion, "版本未知")}
      </p>
    </div>
  );
}

function SoftwareRow({ item: s }: { item: SoftwareItem }) {
  const path = trimQuotes(s.path) || (s.detail ?? "").trim();
  return (
    <div className="software-row" title={s.detail ?? undefined}>
      {s.running === null || s.running === undefined ? (
        <span className="software-row__dot" />
      ) : (
        <StatusDot status={s.running ? "pass" : "unknown"} />
      )}
      <span className="software-row__name ellipsis" title={s.name}>
        {textOr(s.name)}
      </span>
      {hasText(s.version) ? (
        <span className="software-row__ver ellipsis" title={s.version}>
          {s.version}
        </span>
      ) : (
        <span className="software-row__ver software-row__ver--none">—</span>
      )}
      <span className="software-row__path mono ellipsis" title={path || undefined}>
        {path}
      </span>
    </div>
  );
}

function EnvCard({ group: g, index }: { group: RuntimeGroup; index: number }) {
  return (
    <Card className="env-card" pad={false} index={index}>
      <div className="env-card__head">
        <StatusDot status={g.status} />
        <span className="env-card__title ellipsis">{g.title}</span>
        <span className="env-card__summary">{g.summary}</span>
      </div>
      {g.rows.map((r, i) => (
        <div className="env-row" key={i}>
          <StatusDot status={r.status} />
          <div className="env-row__body">
            <div className="env-row__line">
              <span className="env-row__name ellipsis" title={r.name}>
                {r.name}
              </span>
              {hasText(r.version) ? (
                <span className="env-row__ver">v{r.version}</span>
              ) : (
                <span className="env-row__ver">{r.status === "unknown" ? "未检测到" : "—"}</span>
              )}
            </div>
            {hasText(r.path) && (
              <div className="env-row__path mono ellipsis" title={r.path}>
                {r.path}
              </div>
            )}
          </div>
        </div>
      ))}
    </Card>
  );
}
