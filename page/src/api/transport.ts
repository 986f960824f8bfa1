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

// A question boot/first_asks.js sent before the page's script ran, with
// the answer on its way; each is taken once.
interface FirstAsk {
  command: string;
  body: string;
  answer: Promise<Response>;
}

function takeFirstAsk(command: string, body: string): Promise<Response> | undefined {
  const asks = (globalThis as { firstAsks?: FirstAsk[] }).firstAsks;
  const at = asks?.findIndex((ask) => ask.command === command && ask.body === body) ?? -1;
  return at < 0 ? undefined : asks!.splice(at, 1)[0].answer;
}

export async function invoke<T>(command: string, args: object): Promise<T> {
  const sent = JSON.stringify(args);
  const response = await (takeFirstAsk(command, sent) ??
    fetch(`${base}ipc/${command}`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: sent,
    }));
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
