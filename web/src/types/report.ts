// The environment report as the native side writes it. Every field is
// present; an optional value the native side has no value for arrives as
// null, and so does any number that was not finite.

export type StatusWord = "pass" | "warn" | "fail" | "unknown";
export type VerdictWord = "ok" | "warn" | "blocked";
export type LevelWord = "excellent" | "good" | "fair" | "poor";

export interface ScanMeta {
  scanMs: number | null;
  generatedAt: string;
  isAdmin: boolean;
  elevationGains: string[];
  warnings: string[];
  collectorVersion: string;
}

export interface SystemInfo {
  caption: string;
  osName: string;
  version: string;
  build: string;
  ubr: string | null;
  displayVersion: string | null;
  arch: string;
  installDate: string | null;
  lastBoot: string | null;
  uptimeSec: number;
  activation: string | null;
  activationType: string | null;
  powerPlan: string | null;
  fastStartup: boolean | null;
  bitLocker: string | null;
  hyperV: boolean | null;
  manufacturer: string | null;
  model: string | null;
  serial: string | null;
  domain: string | null;
  timeZone: string | null;
  hostname: string;
  username: string;
  resolution: string | null;
  refreshHz: number | null;
}

export interface MotherboardInfo {
  vendor: string | null;
  model: string | null;
  version: string | null;
  serial: string | null;
  biosVendor: string | null;
  biosVersion: string | null;
  biosDate: string | null;
  firmwareMode: string | null;
  secureBoot: boolean | null;
  tpmVersion: string | null;
  tpmEnabled: boolean | null;
}

export interface CpuInfo {
  brand: string;
  vendor: string | null;
  physicalCores: number | null;
  logicalCores: number | null;
  baseMhz: number | null;
  maxMhz: number | null;
  currentMhz: number | null;
  l2Bytes: number | null;
  l3Bytes: number | null;
  socket: string | null;
  virtualization: boolean | null;
  instructions: string[];
  arch: string | null;
  usagePct: number | null;
}

export interface MemoryModule {
  slot: string | null;
  manufacturer: string | null;
  partNumber: string | null;
  serial: string | null;
  capacityBytes: number | null;
  ratedMhz: number | null;
  speedMhz: number | null;
  type: string | null;
  formFactor: string | null;
  voltageMv: number | null;
}

export interface MemoryInfo {
  totalBytes: number | null;
  availableBytes: number | null;
  usedBytes: number | null;
  usedPct: number | null;
  modules: MemoryModule[];
  dualChannelHint: boolean | null;
}

export interface GpuInfo {
  name: string;
  vendor: string | null;
  vramBytes: number | null;
  driverVersion: string | null;
  driverDate: string | null;
  discrete: boolean | null;
  status: string | null;
}

export interface DisplayInfo {
  name: string | null;
  manufacturer: string | null;
  resolution: string | null;
  refreshHz: number | null;
  sizeInch: number | null;
  primary: boolean;
}

export interface VolumeInfo {
  drive: string;
  label: string | null;
  fs: string | null;
  totalBytes: number | null;
  freeBytes: number | null;
}

export interface DiskInfo {
  model: string;
  vendor: string | null;
  serial: string | null;
  firmware: string | null;
  interfaceType: string | null;
  mediaType: string | null;
  totalBytes: number | null;
  health: string;
  healthPct: number | null;
  temperatureC: number | null;
  powerOnHours: number | null;
  powerCycles: number | null;
  volumes: VolumeInfo[];
}

export interface NetworkAdapter {
  name: string;
  type: string;
  mac: string | null;
  ipv4: string | null;
  ipv6: string | null;
  gateway: string | null;
  dns: string[];
  speedMbps: number | null;
  connected: boolean;
  ssid: string | null;
  signalPct: number | null;
}

export interface NetworkInfo {
  adapters: NetworkAdapter[];
  internet: boolean | null;
  latencyMs: number | null;
  dnsOk: boolean | null;
}

export interface DotnetFrameworkInfo {
  version: string;
  release: number | null;
  installed: boolean;
}

export interface DotnetRuntimeInfo {
  name: string;
  version: string;
}

export interface VcppRuntimeInfo {
  year: string;
  arch: string;
  version: string;
}

export interface DirectXInfo {
  version: string | null;
  major: number | null;
  d3d12: boolean | null;
  wddm: string | null;
  featureLevel: string | null;
}

export interface Webview2Info {
  installed: boolean | null;
  version: string | null;
}

export interface ToolInfo {
  name: string;
  version: string | null;
  path: string | null;
  source: string | null;
}

export interface WslInfo {
  installed: boolean | null;
  version: string | null;
  distros: string[];
}

export interface SoftwareItem {
  name: string;
  version: string | null;
  path: string | null;
  category: string;
  source: string | null;
  running: boolean | null;
  detail: string | null;
}

export interface RuntimeInfo {
  dotnetFramework: DotnetFrameworkInfo[];
  dotnetRuntimes: DotnetRuntimeInfo[];
  vcpp: VcppRuntimeInfo[];
  directx: DirectXInfo;
  webview2: Webview2Info;
  java: ToolInfo[];
  node: ToolInfo | null;
  python: ToolInfo | null;
  git: ToolInfo | null;
  wsl: WslInfo;
  powershellVersion: string | null;
  software: SoftwareItem[];
}

export interface SecurityInfo {
  defenderRealtime: boolean | null;
  antivirus: string[];
  firewall: string | null;
  secureBoot: boolean | null;
  tpm: string | null;
  uac: string | null;
}

export interface CompatItem {
  id: string;
  name: string;
  status: string;
  actual: string;
  requirement: string;
  reason: string | null;
  detail: string | null;
}

export interface CompatResult {
  verdict: string;
  passCount: number | null;
  warnCount: number | null;
  failCount: number | null;
  unknownCount: number | null;
  items: CompatItem[];
}

export interface ScorePart {
  key: string;
  label: string;
  score: number | null;
  weight: number | null;
  note: string;
}

export interface HealthScore {
  total: number | null;
  level: string;
  parts: ScorePart[];
}

export interface ScanResult {
  meta: ScanMeta;
  system: SystemInfo;
  motherboard: MotherboardInfo;
  cpu: CpuInfo;
  memory: MemoryInfo;
  gpus: GpuInfo[];
  displays: DisplayInfo[];
  disks: DiskInfo[];
  network: NetworkInfo;
  runtime: RuntimeInfo;
  security: SecurityInfo;
  compat: CompatResult;
  score: HealthScore;
}
