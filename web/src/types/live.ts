// One sample of `live_snapshot`. Numbers that were not finite arrive as null;
// the disk rates are never measured and are always null.
export interface LiveSnapshot {
  ts: number;
  cpuUsage: number | null;
  cpuPerCore: (number | null)[];
  cpuFreqMhz: number | null;
  memUsedBytes: number;
  memTotalBytes: number;
  swapUsedBytes: number;
  swapTotalBytes: number;
  netRxBps: number | null;
  netTxBps: number | null;
  diskReadBps: null;
  diskWriteBps: null;
  uptimeSec: number;
}
