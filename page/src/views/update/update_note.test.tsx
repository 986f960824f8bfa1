import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { UpdateState } from "../../state/app/update";
import { Versioned } from "../../changes/versioned";
import { UpdateNoteView } from "./update_note";

class FakeUpdates extends Versioned {
  state: UpdateState = { ready: null, downloading: null, installing: false, checked: "idle" };
  installUpdate = vi.fn(async () => {});
  set(changes: Partial<UpdateState>): void {
    this.state = { ...this.state, ...changes };
    this.publish();
  }
}

class FakeQueue extends Versioned {
  private running = false;
  busy(): boolean {
    return this.running;
  }
  setBusy(busy: boolean): void {
    this.running = busy;
    this.publish();
  }
}

let host: HTMLElement;
let updates: FakeUpdates;
let queue: FakeQueue;

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  updates = new FakeUpdates();
  queue = new FakeQueue();
  act(() => render(<UpdateNoteView updates={updates} queue={queue} />, host));
});

afterEach(() => {
  act(() => render(null, host));
  host.remove();
});

const note = () => host.querySelector(".update-note p")?.textContent ?? null;
const button = () => host.querySelector<HTMLButtonElement>(".update-note button");

describe("the update note", () => {
  it("shows only while an update is ready", () => {
    expect(host.innerHTML).toBe("");
    act(() => updates.set({ downloading: "0.3.0" }));
    expect(host.innerHTML).toBe("");
    act(() => updates.set({ downloading: null, ready: "0.3.0" }));
    expect(note()).toBe("Sondrel 0.3.0 is ready");
  });

  it("waits for the download queue, then restarts on a press", () => {
    act(() => updates.set({ ready: "0.3.0" }));
    act(() => queue.setBusy(true));
    expect([button()!.textContent, button()!.disabled]).toEqual([
      "Restart after downloads finish",
      true,
    ]);
    act(() => queue.setBusy(false));
    expect([button()!.textContent, button()!.disabled]).toEqual(["Restart to update", false]);
    act(() => button()!.click());
    expect(updates.installUpdate).toHaveBeenCalledOnce();
    act(() => updates.set({ installing: true }));
    expect([button()!.textContent, button()!.disabled]).toEqual(["Updating…", true]);
  });
});
