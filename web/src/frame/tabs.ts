import { Activity, Boxes, HeartPulse, ShieldCheck, type LucideIcon } from "lucide-react";

export type TabKey = "dashboard" | "runtime" | "compat" | "monitor";

export interface TabDef {
  key: TabKey;
  label: string;
  icon: LucideIcon;
}

export const tabList: readonly TabDef[] = [
  { key: "dashboard", label: "体检", icon: HeartPulse },
  { key: "runtime", label: "环境", icon: Boxes },
  { key: "compat", label: "兼容", icon: ShieldCheck },
  { key: "monitor", label: "监控", icon: Activity },
];

export function isTabKey(value: unknown): value is TabKey {
  return tabList.some((t) => t.key === value);
}

export function tabFromHash(hash: string): TabKey {
  const key = hash.replace(/^#\/?/, "");
  return isTabKey(key) ? key : "dashboard";
}
