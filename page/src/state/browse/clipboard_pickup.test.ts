import { describe, expect, it } from "vitest";
import { ClipboardPickup } from "./clipboard_pickup";
import { parseSpotifyLink } from "./spotify_link";

const id = "4uLU6hMCjMI75M1A2tKUQC";
const other = "2noRn2Aes5aoNVsU6iWThc";

describe("parseSpotifyLink", () => {
  it.each([
    [`spotify:track:${id}`, { kind: "track", id }],
    [`SPOTIFY:Album:${id}`, { kind: "album", id }],
    [`https://open.spotify.com/track/${id}`, { kind: "track", id }],
    [`open.spotify.com/intl-de/embed/episode/${id}?si=abc`, { kind: "episode", id }],
    [`https://open.spotify.com/embed/playlist/${id}`, { kind: "playlist", id }],
    [`listen to this https://open.spotify.com/show/${id} now`, { kind: "show", id }],
    [`https://open.spotify.com/user/someone`, null],
    [`spotify:user:someone:playlist:${id}`, null],
    [`https://open.spotify.com/track/short`, null],
    [`https://music.apple.com/us/album/x/123`, null],
    ["daft punk", null],
  ])("%s", (text, link) => expect(parseSpotifyLink(text)).toEqual(link));
});

function setUp(clipboard: () => Promise<string>, typed = "") {
  const box = {
    text: typed,
    put(text: string) {
      this.text = text;
    },
  };
  return { box, pickup: new ClipboardPickup(clipboard, box) };
}

describe("ClipboardPickup", () => {
  const link = `https://open.spotify.com/album/${id}`;
  const otherLink = `https://open.spotify.com/track/${other}`;

  it.each([
    ["an empty box takes the link, trimmed", "", `  ${link}\n`, link],
    ["a box holding another link takes the new one", otherLink, link, link],
    ["typed search text stays", "daft punk", link, "daft punk"],
    ["white space counts as an empty box", "   ", link, link],
    ["a clipboard without a Spotify link changes nothing", "", "just words", ""],
    ["an Apple Music link is not taken", "", "https://music.apple.com/us/album/x/1", ""],
  ])("%s", async (_, typed, clipboard, after) => {
    const { box, pickup } = setUp(async () => clipboard, typed);
    await pickup.windowFocused();
    expect(box.text).toBe(after);
  });

  it("does not take the same link twice, so a cleared box stays clear", async () => {
    const { box, pickup } = setUp(async () => link);
    await pickup.windowFocused();
    box.text = "";
    await pickup.windowFocused();
    expect(box.text).toBe("");
  });

  it("takes a link left behind by typed text once the box is empty", async () => {
    const { box, pickup } = setUp(async () => link, "typed");
    await pickup.windowFocused();
    box.text = "";
    await pickup.windowFocused();
    expect(box.text).toBe(link);
  });

  it("treats a clipboard that cannot be read as empty", async () => {
    const { box, pickup } = setUp(() => Promise.reject(new Error("no clipboard")), "kept");
    await pickup.windowFocused();
    expect(box.text).toBe("kept");
  });

  it("lets only the latest focus put its clipboard text in the box", async () => {
    const reads: Array<(text: string) => void> = [];
    const { box, pickup } = setUp(() => new Promise((resolve) => reads.push(resolve)));
    const first = pickup.windowFocused();
    const second = pickup.windowFocused();
    reads[1](`spotify:track:${other}`);
    await second;
    reads[0](link);
    await first;
    expect(box.text).toBe(`spotify:track:${other}`);
  });
});
