import { describe, expect, it } from "vitest";
import type { EngineState, RuntimeState } from "../../api/records";
import type { ErrorText } from "../window/error_text";
import { engineButton, engineNote, progressText, setupScreen } from "./engine_setup";

const idle = { installing: false, progress: 0, received: 0, total: 0, error: null };
const engine = (fields: Partial<EngineState> = {}): EngineState => ({
  ytdlp: null,
  version: null,
  ...idle,
  runtime: runtime({ qjs: "/app/qjs" }),
  ...fields,
});
function runtime(fields: Partial<RuntimeState> = {}): RuntimeState {
  return { qjs: null, version: null, ...idle, ...fields };
}
const MiB = 1048576;
const downloading = { installing: true, received: 3565158, total: Math.round(17.9 * MiB), progress: 19 };

describe("progressText", () => {
  it.each([
    ["the size and share once the total is known", downloading, "3.4 MB of 17.9 MB · 19%"],
    ["the start until the download reports a size", { ...downloading, total: 0, progress: 0 }, "Starting the download…"],
    ["the whole file at the end", { installing: true, received: 2 * MiB, total: 2 * MiB, progress: 100 }, "2.0 MB of 2.0 MB · 100%"],
  ])("shows %s", (_, fetch, text) => expect(progressText({ ...idle, ...fetch })).toBe(text));
});

describe("setupScreen", () => {
  it.each<[string, EngineState | null]>([
    ["before the state is known", null],
    ["before any fetch has begun", engine({ runtime: runtime() })],
    ["with an engine in place", engine({ ytdlp: "/tools/yt-dlp", version: "2026.10.21" })],
    // An update of a working engine happens behind the window.
    ["while a working engine updates", engine({ ytdlp: "/tools/yt-dlp", ...downloading })],
    ["when an update of a working engine failed", engine({ ytdlp: "/tools/yt-dlp", error: "HTTP 404" })],
    ["when the runtime fails to update but one is kept", engine({ ytdlp: "/t/y", runtime: runtime({ qjs: "/t/qjs", error: "x" }) })],
  ])("is not shown %s", (_, state) => expect(setupScreen(state)).toBeNull());

  it("shows the engine's progress while it is first fetched", () => {
    expect(setupScreen(engine(downloading))).toEqual({
      failures: [],
      lines: [{ caption: null, percent: 19, text: "3.4 MB of 17.9 MB · 19%" }],
      canRetry: false,
    });
  });

  it("shows the runtime's fetch as a second, named line", () => {
    const screen = setupScreen(
      engine({ ...downloading, runtime: runtime({ installing: true, received: MiB, total: 2 * MiB, progress: 50 }) }),
    );
    expect(screen?.lines).toEqual([
      { caption: null, percent: 19, text: "3.4 MB of 17.9 MB · 19%" },
      { caption: "setupRuntime", percent: 50, text: "1.0 MB of 2.0 MB · 50%" },
    ]);
  });

  it("stays up for the runtime alone once the engine is in place", () => {
    const screen = setupScreen(
      engine({ ytdlp: "/tools/yt-dlp", progress: 100, runtime: runtime({ installing: true }) }),
    );
    expect(screen?.lines).toEqual([{ caption: "setupRuntime", percent: 0, text: "Starting the download…" }]);
  });

  it.each<[string, EngineState, ErrorText[]]>([
    [
      "the engine's failure, its status and host apart",
      engine({ error: "HTTP 404 for github.com" }),
      [{ headline: "Couldn’t download the engine.", details: "HTTP 404 for github.com" }],
    ],
    [
      "the runtime's failure under the setup's words",
      engine({ ytdlp: "/t/y", runtime: runtime({ error: "Couldn’t fetch the script runtime: HTTP 404 for api.github.com" }) }),
      [{ headline: "Couldn’t download the engine: Couldn’t fetch the script runtime.", details: "HTTP 404 for api.github.com" }],
    ],
    [
      "both failures of an offline first start",
      engine({ error: "offline", runtime: runtime({ error: "Couldn’t fetch the script runtime: offline" }) }),
      [
        { headline: "Couldn’t download the engine: offline", details: null },
        { headline: "Couldn’t download the engine: Couldn’t fetch the script runtime: offline", details: null },
      ],
    ],
  ])("offers another try after %s", (_, state, failures) => {
    expect(setupScreen(state)).toMatchObject({ failures, canRetry: true });
  });

  it("holds the next try back while the other fetch still runs, and shows that fetch", () => {
    const state = engine({ error: "offline", runtime: runtime({ installing: true }) });
    expect(setupScreen(state)).toMatchObject({
      lines: [{ caption: "setupRuntime", percent: 0, text: "Starting the download…" }],
      canRetry: false,
    });
  });

  it("returns to the progress bar when the next try starts", () => {
    const retried = engine({ installing: true, error: null, runtime: runtime({ qjs: "/app/qjs" }) });
    expect(setupScreen(retried)).toEqual({
      failures: [],
      lines: [{ caption: null, percent: 0, text: "Starting the download…" }],
      canRetry: false,
    });
  });

  it("keeps a progress figure within 0 to 100", () => {
    const odd = engine({ installing: true, total: 10, received: 12, progress: 120 });
    expect(setupScreen(odd)?.lines[0].percent).toBe(100);
  });
});

describe("engineNote", () => {
  it.each<[string, EngineState | null, { text: string; error: boolean } | null]>([
    ["nothing before the state is known", null, null],
    ["nothing with a working engine", engine({ ytdlp: "/t/y" }), null],
    ["the progress while the engine installs", engine({ ...downloading, progress: 42.6 }), { text: "Getting the download engine ready… 43%", error: false }],
    ["the progress of an update too", engine({ ytdlp: "/t/y", ...downloading }), { text: "Getting the download engine ready… 19%", error: false }],
    [
      "the runtime's progress while only it is fetched",
      engine({ ytdlp: "/t/y", runtime: runtime({ installing: true, progress: 7 }) }),
      { text: "Getting the download engine ready… 7%", error: false },
    ],
    ["the failure when there is no engine", engine({ error: "HTTP 500" }), { text: "Couldn’t fetch the download engine.", error: true }],
    ["nothing when a failed update left the old engine", engine({ ytdlp: "/t/y", error: "HTTP 500" }), null],
    [
      "the runtime's failure when there is no runtime",
      engine({ ytdlp: "/t/y", runtime: runtime({ error: "Couldn’t fetch the script runtime: x" }) }),
      { text: "Couldn’t fetch the script runtime: x", error: true },
    ],
  ])("shows %s", (_, state, note) => expect(engineNote(state)).toEqual(note));
});

describe("engineButton", () => {
  it.each<[string, EngineState | null, { text: string; enabled: boolean }]>([
    ["offers an update with no state yet", null, { text: "Update engine", enabled: true }],
    ["offers an update with an engine", engine({ ytdlp: "/t/y" }), { text: "Update engine", enabled: true }],
    ["offers an update after a failure", engine({ error: "x" }), { text: "Update engine", enabled: true }],
    ["reads the progress and waits while installing", engine(downloading), { text: "Getting the download engine ready… 19%", enabled: false }],
  ])("%s", (_, state, button) => expect(engineButton(state)).toEqual(button));
});
