// Re-renders a component whenever a store's version moves.

import { useEffect, useState } from "preact/hooks";

interface Store {
  subscribe(listener: () => void): () => void;
  getVersion(): number;
}

export function useVersion(store: Store): number {
  const [, setVersion] = useState(store.getVersion());
  useEffect(() => {
    setVersion(store.getVersion());
    return store.subscribe(() => setVersion(store.getVersion()));
  }, [store]);
  return store.getVersion();
}
