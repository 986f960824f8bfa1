import { describe, expect, it } from "vitest";
import { warmMediaPipeline, type WarmupElement } from "./media_warmup";

class FakeElement implements WarmupElement {
  preload = "none";
  muted = false;
  src = "";
  loads = 0;
  private listeners = new Map<string, (() => void)[]>();
  addEventListener(type: string, listener: () => void) {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }
  removeAttribute() {
    this.src = "";
  }
  load() {
    this.loads++;
  }
  emit(type: string) {
    for (const listener of this.listeners.get(type) ?? []) listener();
  }
}

describe("warming the media stack", () => {
  it.each(["loadedmetadata", "error"])("empties the element and frees the address once on %s", async (event) => {
    const audio = new FakeElement();
    const revoked: string[] = [];
    const warmed = warmMediaPipeline(audio, {
      createObjectURL: () => "blob:silence",
      revokeObjectURL: (url) => revoked.push(url),
    });
    expect([audio.src, audio.muted, audio.preload]).toEqual(["blob:silence", true, "auto"]);
    audio.emit(event);
    audio.emit("error");
    await warmed;
    expect([audio.src, audio.loads, revoked]).toEqual(["", 1, ["blob:silence"]]);
  });
});
