// The core's events: one server-sent-event stream for the whole page, with
// listeners by event name. Listeners of `onOpen` run on every (re)connection,
// when a follower of a store must fetch the whole state again.

import type { Events } from "./commands";

type Listener<T> = (payload: T) => void;

const listeners = new Map<string, Set<Listener<never>>>();
const openListeners = new Set<() => void>();
let source: EventSource | null = null;

function stream(): EventSource | null {
  if (typeof EventSource === "undefined") return null;
  if (!source) {
    source = new EventSource("events");
    source.addEventListener("open", () => openListeners.forEach((listener) => listener()));
  }
  return source;
}

// Calls `listener` with each payload of the named event; answers the
// function that stops it.
export function onEvent<K extends keyof Events>(
  name: K,
  listener: Listener<Events[K]>,
): () => void {
  let set = listeners.get(name);
  if (!set) {
    const created = new Set<Listener<never>>();
    listeners.set(name, created);
    stream()?.addEventListener(name, (event) => {
      let payload: unknown;
      try {
        payload = JSON.parse((event as MessageEvent<string>).data);
      } catch {
        return;
      }
      created.forEach((each) => (each as Listener<unknown>)(payload));
    });
    set = created;
  }
  const added = listener as Listener<never>;
  set.add(added);
  return () => set.delete(added);
}

// Called whenever the stream (re)connects.
export function onOpen(listener: () => void): () => void {
  stream();
  openListeners.add(listener);
  return () => openListeners.delete(listener);
}
