// One sample of `live_snapshot`. Numbers that were not finite arrive as null;
// the desktop program never measures the disk rates and answers null for them.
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
  diskReadBps: number | null;
  diskWriteBps: number | null;
  uptimeSec: number;
}
