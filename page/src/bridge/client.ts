// The page's only gateway to the core: commands over POST ipc/<command> and
// events over one server-sent-event stream, both relative to the page's own
// address (which carries the bridge's secret).

export class BridgeError extends Error {
  readonly code: unknown;
  constructor(message: string, code?: unknown) {
    super(message);
    this.name = "BridgeError";
    this.code = code;
  }
}

// Outside the app (the Vite dev server) there is no bridge.
export const inApp = !import.meta.env.DEV;
export const isWindows = navigator.userAgent.includes("Windows");
export const sep = isWindows ? "\\" : "/";

const fallbackDirs = {
  data: "/browser",
  tools: "/browser/tools",
  resources: "/browser/res",
  music: "/browser/Music",
  temp: "/browser/tmp",
};

function browserInvoke(command: string, args: Record<string, unknown>): unknown {
  const path = String(args.path ?? "");
  switch (command) {
    case "dirs":
      return fallbackDirs;
    case "env_var":
      return null;
    case "read_text":
      return localStorage.getItem(path);
    case "write_text":
      localStorage.setItem(path, String(args.text ?? ""));
      return null;
    case "exists":
      return localStorage.getItem(path) !== null;
    default:
      throw new BridgeError(`${command} needs the desktop app`);
  }
}

export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  if (!inApp) return browserInvoke(command, args) as T;
  const response = await fetch(`ipc/${command}`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(args),
  });
  let body: unknown = null;
  try {
    body = await response.json();
  } catch {
    throw new BridgeError(`${command} failed with HTTP ${response.status}`);
  }
  if (!response.ok) {
    const failure = (body ?? {}) as { error?: unknown; code?: unknown };
    throw new BridgeError(String(failure.error ?? ""), failure.code);
  }
  return body as T;
}

type Listener = (payload: unknown) => void;
const listeners = new Map<string, Set<Listener>>();
const openListeners = new Set<() => void>();
let source: EventSource | null = null;

function stream(): EventSource | null {
  if (!inApp || typeof EventSource === "undefined") return null;
  if (!source) {
    source = new EventSource("events");
    // Fires on the first connection and on every reconnection.
    source.addEventListener("open", () => openListeners.forEach((listener) => listener()));
  }
  return source;
}

// Calls `listener` with each payload of the named event; answers the
// unsubscribe function.
export function onEvent(name: string, listener: Listener): () => void {
  let set = listeners.get(name);
  if (!set) {
    const created = new Set<Listener>();
    listeners.set(name, created);
    stream()?.addEventListener(name, (event) => {
      let payload: unknown = null;
      try {
        payload = JSON.parse((event as MessageEvent<string>).data);
      } catch {
        return;
      }
      created.forEach((each) => each(payload));
    });
    set = created;
  }
  set.add(listener);
  return () => set.delete(listener);
}

// Called whenever the event stream (re)connects.
export function onStreamOpen(listener: () => void): () => void {
  stream();
  openListeners.add(listener);
  return () => openListeners.delete(listener);
}

export function join(...parts: Array<string | undefined | null>): string {
  const kept = parts.filter((part): part is string => !!part);
  return kept
    .map((part, i) =>
      i === 0 ? part.replace(/[\\/]+$/, "") : part.replace(/^[\\/]+|[\\/]+$/g, ""),
    )
    .join(sep);
}

export function dirname(path: string): string {
  const at = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return at > 0 ? path.slice(0, at) : path;
}
