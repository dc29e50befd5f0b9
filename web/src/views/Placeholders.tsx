// Tab views. Each tab's full content lands with its own work; until then
// each shows its card frame so the routing and the frame can be used.
import { Activity, Boxes, HeartPulse, ShieldCheck } from "lucide-react";
import portraitUrl from "../../assets/pictures/portrait.webp";
import { Card, Hint, ScoreGauge } from "../components";
import type { ScanResult } from "../types";
import type { ToastState } from "../frame/Toast";

export function DashboardView({ scan }: { scan: ScanResult; notify: (message: string, tone?: ToastState["tone"]) => void }) {
  return (
    <Card title="体检" icon={HeartPulse} index={0}>
      <img className="score-portrait" src={portraitUrl} alt="" width={180} height={248} draggable={false} />
      <ScoreGauge value={scan.score.total} />
      <Hint>{scan.system.caption}</Hint>
    </Card>
  );
}

export function RuntimeView(_: { scan: ScanResult; baseIndex: number }) {
  return (
    <Card title="环境" icon={Boxes} index={0}>
      <Hint>…</Hint>
    </Card>
  );
}

export function CompatView(_: { scan: ScanResult; baseIndex: number }) {
  return (
    <Card title="兼容" icon={ShieldCheck} index={0}>
      <Hint>…</Hint>
    </Card>
  );
}

export function MonitorView(_: { baseIndex: number }) {
  return (
    <Card title="监控" icon={Activity} index={0}>
      <Hint>…</Hint>
    </Card>
  );
}
