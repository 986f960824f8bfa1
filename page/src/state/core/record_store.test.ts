import { describe, expect, it, vi } from "vitest";
import type { EngineState, Settings } from "../../api/records";
import { EngineStore } from "./engine";
import { SettingsStore } from "./settings";
import { RecordStore } from "./record_store";

const settings = (theme: Settings["theme"], concurrency = 3): Settings => ({
  downloadDir: "/music/Sondrel",
  lyrics: true,
  concurrency,
  theme,
  sidebar: true,
  format: "mp3",
  playlistFiles: true,
});

describe("RecordStore", () => {
  it("keeps the newest version, whether it came as an event or as an answer", async () => {
    const answers: Array<(record: { version: number; value: string }) => void> = [];
    const store = new RecordStore<string>(() => new Promise((resolve) => answers.push(resolve)));
    const seen = vi.fn();
    store.subscribe(seen);
    const asked = store.refresh();
    store.receive({ version: 4, value: "event" });
    answers[0]({ version: 3, value: "late answer" });
    await asked;
    store.receive({ version: 4, value: "repeat" });
    expect(store.value).toBe("event");
    expect(seen).toHaveBeenCalledTimes(1);
    store.receive({ version: 5, value: "newer" });
    expect([store.value, store.coreVersion, store.getVersion()]).toEqual(["newer", 5, 2]);
  });
});

describe("SettingsStore", () => {
  it("stores what the core answers to a change", async () => {
    const save = vi.fn(async (patch: Partial<Settings>) => ({
      version: 2,
      value: { ...settings("dark"), ...patch, concurrency: 8 },
    }));
    const store = new SettingsStore(async () => ({ version: 1, value: settings("dark") }), save);
    await store.refresh();
    const saved = await store.save({ theme: "light", concurrency: 12 });
    expect(save).toHaveBeenCalledWith({ theme: "light", concurrency: 12 });
    expect(saved.concurrency).toBe(8);
    expect(store.value).toEqual(settings("light", 8));
  });
});

describe("EngineStore", () => {
  const idle = { version: null, installing: false, progress: 0, received: 0, total: 0, error: null };
  const state = (change: Partial<EngineState>): EngineState => ({
    ...idle,
    ytdlp: null,
    runtime: { ...idle, qjs: null },
    ...change,
  });

  it("leaves a failed installation to the state", async () => {
    const ensure = vi.fn(async () => {
      throw new Error("offline");
    });
    const store = new EngineStore(async () => ({ version: 1, value: state({}) }), ensure);
    await expect(store.ensure(true)).resolves.toBeUndefined();
    expect(ensure).toHaveBeenCalledWith(true);
  });
});
