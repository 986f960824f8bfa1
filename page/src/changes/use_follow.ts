// The page's one way for a component to follow a store: it redraws when what
// it reads changes, however often the store publishes.

import { useEffect, useState } from "preact/hooks";

export type Subscribe = (listener: () => void) => () => void;

// `read` is asked again on each of the store's calls; only a different answer
// redraws, so a row that follows one track ignores every other track's news.
export function useFollow<T>(subscribe: Subscribe, read: () => T, deps: readonly unknown[]): T {
  const [value, setValue] = useState(read);
  useEffect(() => {
    const update = () => setValue(() => read());
    // A change between the render and the subscription counts too.
    update();
    return subscribe(update);
  }, deps);
  return value;
}

interface Store {
  subscribe(listener: () => void): () => void;
  getVersion(): number;
}

// A store the component reads whole: it redraws whenever the version moves.
export function useStore<S extends Store>(store: S): S {
  useFollow((listener) => store.subscribe(listener), () => store.getVersion(), [store]);
  return store;
}
