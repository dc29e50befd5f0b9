import { Component, type ReactNode } from "react";
import { errorText } from "../platform";
import { TitleBar } from "./TitleBar";
import { ScanErrorCard } from "./ScanErrorCard";

export interface FaultBoundaryProps {
  children: ReactNode;
  /** What stands in place of the children after a render fault; `reset` renders them again. */
  fallback: (message: string, reset: () => void) => ReactNode;
  /** A change of any of these renders the children again (another tab, a new report). */
  resetKeys?: readonly unknown[];
}

interface FaultState {
  message: string | null;
  keys: readonly unknown[] | undefined;
}

const sameKeys = (a: readonly unknown[] | undefined, b: readonly unknown[] | undefined) =>
  a === b || (a !== undefined && b !== undefined && a.length === b.length && a.every((k, i) => Object.is(k, b[i])));

/** Keeps a render fault inside the part of the page that threw. */
export class FaultBoundary extends Component<FaultBoundaryProps, FaultState> {
  override state: FaultState = { message: null, keys: this.props.resetKeys };

  static getDerivedStateFromError(error: unknown): Partial<FaultState> {
    return { message: errorText(error) || String(error) };
  }

  static getDerivedStateFromProps(props: FaultBoundaryProps, state: FaultState): Partial<FaultState> | null {
    if (sameKeys(props.resetKeys, state.keys)) return null;
    return { keys: props.resetKeys, message: null };
  }

  reset = () => this.setState({ message: null });

  override render() {
    return this.state.message === null ? this.props.children : this.props.fallback(this.state.message, this.reset);
  }
}

/**
 * The page when the frame itself failed to render: the window is frameless, so the title bar
 * with its window buttons stays, with the error card under it.
 */
export function FrameFault({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <div className="app">
      <TitleBar />
      <main className="page-shell">
        <ScanErrorCard kind="render" message={message} onRetry={onRetry} />
      </main>
    </div>
  );
}
