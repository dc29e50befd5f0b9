// Code fetched the first time it is needed and reused afterwards. A failed load is forgotten so
// that the next call tries again.
export type Loader<T> = () => Promise<T>;

export function onDemand<T>(load: Loader<T>): Loader<T> {
  let pending: Promise<T> | undefined;
  return () => {
    pending ??= load().catch((e: unknown) => {
      pending = undefined;
      throw e;
    });
    return pending;
  };
}
