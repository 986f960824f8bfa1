// Follows a value read from a store and redraws the component only when the
// value itself changes, however often the store publishes.

import { useEffect, useState } from "preact/hooks";

export function useFollow<T>(subscribe: (listener: () => void) => () => void, read: () => T, deps: unknown[]): T {
  const [value, setValue] = useState(read);
  useEffect(() => {
    const update = () => setValue(() => read());
    update();
    return subscribe(update);
  }, deps);
  return value;
}
