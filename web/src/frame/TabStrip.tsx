import { useRef, type KeyboardEvent } from "react";
import { motion } from "motion/react";
import { useReducedMotionOnce, cx } from "../lib/motion";
import type { TabDef, TabKey } from "./tabs";

export interface TabStripProps {
  tabs: readonly TabDef[];
  active: TabKey;
  onChange: (key: TabKey) => void;
}

export function TabStrip({ tabs, active, onChange }: TabStripProps) {
  const reduced = useReducedMotionOnce();
  const refs = useRef(new Map<TabKey, HTMLButtonElement>());

  const choose = (index: number) => {
    const tab = tabs[(index + tabs.length) % tabs.length];
    onChange(tab.key);
    refs.current.get(tab.key)?.focus();
  };

  const onKeyDown = (e: KeyboardEvent<HTMLButtonElement>, index: number) => {
    const moves: Record<string, number> = {
      ArrowRight: index + 1,
      ArrowDown: index + 1,
      ArrowLeft: index - 1,
      ArrowUp: index - 1,
      Home: 0,
      End: tabs.length - 1,
    };
    if (!(e.key in moves)) return;
    e.preventDefault();
    choose(moves[e.key]);
  };

  return (
    <div className="tabs" role="tablist" aria-label="功能页签">
      {tabs.map((tab, i) => {
        const selected = tab.key === active;
        const Icon = tab.icon;
        return (
          <button
            key={tab.key}
            ref={(el) => {
              if (el) refs.current.set(tab.key, el);
              else refs.current.delete(tab.key);
            }}
            type="button"
            id={`tab-${tab.key}`}
            role="tab"
            aria-selected={selected}
            aria-controls={`panel-${tab.key}`}
            tabIndex={selected ? 0 : -1}
            title={`${tab.label} (Ctrl+${i + 1})`}
            className={cx("tab", selected && "is-active")}
            onClick={() => onChange(tab.key)}
            onKeyDown={(e) => onKeyDown(e, i)}
          >
            {selected && (
              <motion.span
                layoutId="tab-pill"
                className="tab__pill"
                aria-hidden="true"
                transition={reduced ? { duration: 0 } : { type: "spring", stiffness: 520, damping: 42 }}
              />
            )}
            <Icon className="tab__icon" size={14} strokeWidth={2} aria-hidden="true" />
            <span className="tab__label">{tab.label}</span>
          </button>
        );
      })}
    </div>
  );
}
