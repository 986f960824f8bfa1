import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import firstAsksScript from "../boot/first_asks.js?raw";
import { historyFirstRows } from "../state/core/queue";
import { engineState, loadSettings, queueSnapshot, selftestRequest } from "./commands";

// Each fetch answers with the address and body it was sent.
const sent = vi.fn((url: string, init: RequestInit) =>
  Promise.resolve(new Response(JSON.stringify({ url, body: init.body }))),
);

beforeEach(() => {
  vi.stubGlobal("fetch", sent);
  new Function(firstAsksScript)();
});

afterEach(() => {
  vi.unstubAllGlobals();
  sent.mockClear();
  delete (globalThis as { firstAsks?: unknown }).firstAsks;
});

describe("the start's first questions", () => {
  it("are the ones the page asks at start, each answered from the question already sent", async () => {
    const early = sent.mock.calls.length;
    const answers = await Promise.all([
      queueSnapshot({ newest: historyFirstRows() }),
      loadSettings(),
      engineState(),
      selftestRequest(),
    ]);
    expect(sent).toHaveBeenCalledTimes(early);
    expect(answers).toEqual([
      { url: "ipc/queue_snapshot", body: `{"newest":${historyFirstRows()}}` },
      { url: "ipc/load_settings", body: "{}" },
      { url: "ipc/engine_state", body: "{}" },
      { url: "ipc/selftest_request", body: "{}" },
    ]);
  });

  it("answer once, and a question asked differently goes out anew", async () => {
    const early = sent.mock.calls.length;
    await loadSettings();
    await loadSettings();
    await queueSnapshot();
    expect(sent.mock.calls.slice(early).map(([url, init]) => [url, init.body])).toEqual([
      ["ipc/load_settings", "{}"],
      ["ipc/queue_snapshot", "{}"],
    ]);
  });
});
