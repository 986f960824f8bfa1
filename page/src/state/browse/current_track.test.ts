import { describe, expect, it } from "vitest";
import { CurrentTrack, type PlayerLike } from "./current_track";

class FakePlayer implements PlayerLike {
  current: { id: string } | undefined = undefined;
  loading = false;
  playing = false;
  time = 0;
  private readonly listeners = new Set<() => void>();
  subscribe(listener: () => void) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  set(changes: Partial<FakePlayer>) {
    Object.assign(this, changes);
    this.listeners.forEach((listener) => listener());
  }
}

function watching(...ids: string[]) {
  const player = new FakePlayer();
  const current = new CurrentTrack(player);
  const heard: string[] = [];
  for (const id of ids) current.subscribeTrack(id, () => heard.push(id));
  return { player, current, heard };
}

describe("CurrentTrack", () => {
  it("follows a load through to playing and pausing", () => {
    const { player, current } = watching();
    player.set({ current: { id: "a" }, loading: true });
    expect([current.modeFor("a"), current.modeFor("b")]).toEqual(["loading", null]);
    player.set({ loading: false, playing: true });
    expect(current.modeFor("a")).toBe("playing");
    player.set({ playing: false });
    expect(current.modeFor("a")).toBe("paused");
  });

  it("tells the row that lost the player and the row that got it, no other", () => {
    const { player, heard } = watching("a", "b", "c");
    player.set({ current: { id: "a" } });
    player.set({ current: { id: "b" } });
    expect(heard).toEqual(["a", "a", "b"]);
  });

  it("stays quiet while only the position moves", () => {
    const { player, heard } = watching("a");
    player.set({ current: { id: "a" }, playing: true });
    heard.length = 0;
    for (let second = 1; second <= 8; second++) player.set({ time: second / 4 });
    expect(heard).toEqual([]);
  });
});
