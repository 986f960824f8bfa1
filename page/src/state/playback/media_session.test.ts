import { beforeEach, describe, expect, it } from "vitest";
import { FakeAudio } from "../../testing/fake_audio";
import { FakeClock, settle } from "../../testing/fake_clock";
import { linkMediaSession, publishMetadata, type MediaSessionLike } from "./media_session";
import { Player, type PlayerEntry } from "./player";

class FakeSession implements MediaSessionLike {
  metadata: unknown = null;
  playbackState: "none" | "paused" | "playing" = "none";
  readonly handlers = new Map<string, (details: { seekTime?: number }) => void>();
  setActionHandler(action: string, handler: ((details: { seekTime?: number }) => void) | null) {
    if (action === "seekto" && handler) throw new TypeError("unknown action");
    if (handler) this.handlers.set(action, handler);
    else this.handlers.delete(action);
  }
  press(action: string, details: { seekTime?: number } = {}) {
    this.handlers.get(action)?.(details);
  }
}

let audio: FakeAudio;
let player: Player;
let session: FakeSession;

beforeEach(() => {
  audio = new FakeAudio();
  session = new FakeSession();
  player = new Player({
    audio,
    clock: new FakeClock(),
    core: {
      playSource: async (entry) => `media/${entry.id}`,
      keepFetches: () => {},
      previewUrl: async () => null,
    },
    libraryPath: () => undefined,
    batchItems: () => [],
    setMediaMetadata: (metadata) => publishMetadata(session, (m) => ({ made: m }), metadata),
  });
});

const entries = (...ids: string[]): PlayerEntry[] =>
  ids.map((id) => ({ id, title: `T${id}`, artists: "A, B", cover: `https://img/${id}` }));

async function playFrom(index: number): Promise<void> {
  await player.play(entries("a", "b", "c"), index);
  await settle();
}

describe("system media controls", () => {
  it("get the entry's title, artists and cover when it starts loading", async () => {
    linkMediaSession(player, session);
    await player.play([{ id: "x", title: "Song", artists: "Ana, Bo" }], 0);
    expect(session.metadata).toEqual({ made: { title: "Song", artist: "Ana, Bo", artwork: [] } });
    await playFrom(1);
    expect(session.metadata).toEqual({
      made: { title: "Tb", artist: "A, B", artwork: [{ src: "https://img/b" }] },
    });
  });

  it("follow the player's state", async () => {
    linkMediaSession(player, session);
    expect(session.playbackState).toBe("none");
    await playFrom(0);
    expect(session.playbackState).toBe("playing");
    player.toggle();
    await settle();
    expect(session.playbackState).toBe("paused");
  });

  it.each([
    { action: "pause", index: 1, playing: false },
    { action: "play", index: 1, playing: true },
    { action: "nexttrack", index: 2, playing: true },
    { action: "previoustrack", index: 0, playing: true },
  ])("$action presses reach the player", async ({ action, index, playing }) => {
    linkMediaSession(player, session);
    await playFrom(1);
    session.press(action);
    await settle();
    expect([player.index, player.playing]).toEqual([index, playing]);
  });

  it("stop reaching the player once unlinked, even when a platform lacks an action", async () => {
    const unlink = linkMediaSession(player, session);
    unlink();
    await playFrom(1);
    session.press("pause");
    await settle();
    expect([player.playing, session.handlers.size, session.playbackState]).toEqual([true, 0, "none"]);
  });
});
