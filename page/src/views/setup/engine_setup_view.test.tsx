import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EngineState } from "../../api/records";
import { Versioned } from "../../changes/versioned";
import { EngineSetupView } from "./engine_setup_view";

class HeldEngine extends Versioned {
  value: EngineState | null = null;
  set(fields: Partial<EngineState>): void {
    this.value = { ...this.value!, ...fields };
    this.publish();
  }
}

const MiB = 1048576;
const none: EngineState = {
  ytdlp: null,
  version: null,
  installing: false,
  progress: 0,
  received: 0,
  total: 0,
  error: null,
  runtime: { qjs: "/app/qjs", version: null, installing: false, progress: 0, received: 0, total: 0, error: null },
};

let host: HTMLElement;
let engine: HeldEngine;
let tryAgain: ReturnType<typeof vi.fn>;

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  engine = new HeldEngine();
  engine.value = none;
  tryAgain = vi.fn();
  act(() => render(<EngineSetupView engine={engine} tryAgain={tryAgain} />, host));
});

afterEach(() => {
  act(() => render(null, host));
  host.remove();
});

const bars = () =>
  [...host.querySelectorAll('[role="progressbar"]')].map((bar) =>
    ["aria-valuemin", "aria-valuemax", "aria-valuenow"].map((name) => bar.getAttribute(name)).join(" "),
  );
const figures = () => [...host.querySelectorAll(".engine-setup-figures")].map((line) => line.textContent);
const retryButton = () => [...host.querySelectorAll("button")].find((b) => b.textContent === "Try again");

describe("EngineSetupView", () => {
  it("goes from the start of the download to its figures, and away once the engine is there", () => {
    expect(host.innerHTML).toBe("");
    act(() => engine.set({ installing: true }));
    expect(host.querySelector("h1")?.textContent).toBe("Getting Sondrel ready");
    expect([bars(), figures()]).toEqual([["0 100 0"], ["Starting the download…"]]);
    act(() => engine.set({ received: 3565158, total: Math.round(17.9 * MiB), progress: 19 }));
    expect([bars(), figures()]).toEqual([["0 100 19"], ["3.4 MB of 17.9 MB · 19%"]]);
    act(() => engine.set({ ytdlp: "/tools/yt-dlp", installing: false, progress: 100 }));
    expect(host.innerHTML).toBe("");
  });

  it("shows the runtime's fetch under its own caption", () => {
    act(() =>
      engine.set({
        installing: true,
        runtime: { ...none.runtime!, qjs: null, installing: true, received: MiB, total: 2 * MiB, progress: 50 },
      }),
    );
    expect(bars()).toEqual(["0 100 0", "0 100 50"]);
    expect(host.querySelector(".engine-setup-caption")?.textContent).toBe("Script runtime (QuickJS)");
  });

  it("shows the failure in place of the bar and tries again on request", () => {
    act(() => engine.set({ error: "HTTP 404 for github.com" }));
    expect(bars()).toEqual([]);
    // The status and host go to a line of their own under the plain words.
    expect([".engine-setup-error", ".error-details"].map((line) => host.querySelector(line)?.textContent)).toEqual([
      "Couldn’t download the engine.",
      "HTTP 404 for github.com",
    ]);
    act(() => retryButton()!.click());
    expect(tryAgain).toHaveBeenCalledOnce();
    act(() => engine.set({ error: null, installing: true }));
    expect([retryButton(), figures()]).toEqual([undefined, ["Starting the download…"]]);
  });

  it("lets no second try start while the runtime is still being fetched, and shows that fetch", () => {
    act(() => engine.set({ error: "offline", runtime: { ...none.runtime!, qjs: null, installing: true } }));
    expect(retryButton()?.disabled).toBe(true);
    expect([bars(), host.querySelector(".engine-setup-caption")?.textContent]).toEqual([
      ["0 100 0"],
      "Script runtime (QuickJS)",
    ]);
  });
});
