// An audio element that plays nothing: it keeps the state a real one keeps,
// fires its events a moment later as a real one does, and lets the test act
// as the media pipeline (metadata arrives, time passes, the file ends or fails).

import type { AudioElementLike } from "../state/playback/player";

export class FakeAudio implements AudioElementLike {
  currentTime = 0;
  duration = Number.NaN;
  paused = true;
  volume = 1;
  muted = false;
  // A start the platform refuses (no user gesture, no output).
  refuseStart = false;
  readonly playCalls: string[] = [];
  private source = "";
  private readonly handlers = new Map<string, (() => void)[]>();

  get src(): string {
    return this.source;
  }
  set src(value: string) {
    this.source = value;
  }

  play(): Promise<void> {
    this.playCalls.push(this.source);
    if (this.refuseStart || !this.source)
      return Promise.reject(new DOMException("refused", "NotAllowedError"));
    if (this.paused) {
      this.paused = false;
      this.later("play");
    }
    return Promise.resolve();
  }

  pause(): void {
    if (this.paused) return;
    this.paused = true;
    this.later("pause");
  }

  load(): void {
    this.currentTime = 0;
    this.duration = Number.NaN;
    this.paused = true;
  }

  removeAttribute(name: string): void {
    if (name === "src") this.source = "";
  }

  addEventListener(type: string, listener: () => void): void {
    this.handlers.set(type, [...(this.handlers.get(type) ?? []), listener]);
  }

  emit(type: string): void {
    for (const handler of this.handlers.get(type) ?? []) handler();
  }

  // The media pipeline's side.
  metadata(duration: number): void {
    this.duration = duration;
    this.emit("loadedmetadata");
  }
  position(seconds: number): void {
    this.currentTime = seconds;
    this.emit("timeupdate");
  }
  end(): void {
    this.paused = true;
    this.emit("pause");
    this.emit("ended");
  }

  private later(type: string): void {
    queueMicrotask(() => this.emit(type));
  }
}
