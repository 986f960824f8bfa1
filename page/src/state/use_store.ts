// Re-renders a component whenever a store's version moves.

import { useEffect, useState } from "preact/hooks";

interface Subscribable {
  subscribe(listener: () => void): () => void;
  getVersion(): number;
}

export function useStore<S extends Subscribable>(store: S): S {
  const [, setVersion] = useState(store.getVersion());
  useEffect(() => {
    const update = () => setVersion(store.getVersion());
    const stop = store.subscribe(update);
    // A change between the render and the subscription counts too.
    update();
    return stop;
  }, [store]);
  return store;
}
