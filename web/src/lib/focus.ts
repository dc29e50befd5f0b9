/** Gives the focus back to `element`, where it was before, unless that was the page or is gone. */
export function focusBack(element: Element | null): void {
  if (element instanceof HTMLElement && element !== document.body && element.isConnected) element.focus({ preventScroll: true });
}
