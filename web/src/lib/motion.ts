import { useState } from "react";

export function prefersReducedMotion(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function"
    ? window.matchMedia("(prefers-reduced-motion: reduce)").matches
    : false;
}

/** Whether motion is reduced, read once when the component mounts. */
export function useReducedMotionOnce(): boolean {
  const [reduced] = useState(prefersReducedMotion);
  return reduced;
}

export const cx = (...parts: (string | false | null | undefined)[]) => parts.filter(Boolean).join(" ");
