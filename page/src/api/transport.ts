// Commands go to the core as POST ipc/<command> with a JSON object of
// arguments, relative to the page's own address, which carries the bridge's
// secret. A failure answers {error, code?}.

export class BridgeError extends Error {
  readonly code: string | undefined;
  constructor(message: string, code?: string) {
    super(message);
    this.name = "BridgeError";
    this.code = code;
  }
}

let base = "";

// Where the bridge is when the page is not served by it (Node tests):
// the address sondrel-server printed, secret included.
export function useBridgeAt(address: string): void {
  base = address.endsWith("/") ? address : `${address}/`;
}

export async function invoke<T>(command: string, args: object): Promise<T> {
  const response = await fetch(`${base}ipc/${command}`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(args),
  });
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    throw new BridgeError(`${command} failed with HTTP ${response.status}`);
  }
  if (!response.ok) {
    const failure = (body ?? {}) as { error?: unknown; code?: unknown };
    const code = typeof failure.code === "string" ? failure.code : undefined;
    throw new BridgeError(String(failure.error ?? ""), code);
  }
  return body as T;
}
