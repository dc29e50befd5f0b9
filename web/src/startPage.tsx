import { App } from "./frame/App";
import { FaultBoundary, FrameFault } from "./frame/FaultBoundary";

/** The page's whole tree: what the entry mounts and what the build renders as the first frame. */
export function StartPage() {
  return (
    <FaultBoundary fallback={(message, reset) => <FrameFault message={message} onRetry={reset} />}>
      <App />
    </FaultBoundary>
  );
}
