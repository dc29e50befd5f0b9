import { FileDown, RefreshCw } from "lucide-react";
import { Button } from "./Button";
import type { ExportKind } from "../export/exportReport";

export interface ToolbarProps {
  scanning: boolean;
  canExport: boolean;
  onRescan: () => void;
  onExport: (kind: ExportKind) => void;
}

export function Toolbar({ scanning, canExport, onRescan, onExport }: ToolbarProps) {
  return (
    <div className="toolbar">
      <Button
        variant="primary"
        icon={RefreshCw}
        iconSpin={scanning}
        disabled={scanning}
        title="重新采集一次全部信息 (Ctrl+R)"
        onClick={onRescan}
      >
        {scanning ? "扫描中…" : "重新扫描"}
      </Button>
      <div className="btn-group" role="group" aria-label="导出报告">
        <span className="btn-group__label">
          <FileDown size={13} strokeWidth={2} aria-hidden="true" />
          导出报告
        </span>
        <button
          type="button"
          className="btn-group__btn"
          disabled={!canExport}
          title="导出自包含 HTML 报告 (Ctrl+E)"
          onClick={() => onExport("html")}
        >
          HTML
        </button>
        <button
          type="button"
          className="btn-group__btn"
          disabled={!canExport}
          title="导出原始 JSON 数据"
          onClick={() => onExport("json")}
        >
          JSON
        </button>
      </div>
    </div>
  );
}
