import { describe, expect, it } from "vitest";
import {
  formatCount,
  formatDuration,
  formatMegabytes,
  formatTotalDuration,
  texts,
  uiText,
  type TextKey,
} from ".";

describe("the strings table", () => {
  it("holds every key that views reach through computed names", () => {
    const itemStates = ["queued", "matching", "downloading", "encoding", "done", "skipped", "failed", "cancelled"];
    const computed = [
      ...itemStates.map((state) => `state.${state}`),
      ...["spotify", "apple", "album", "playlist", "artist", "song", "searchKind", "podcast"],
      ...["formatMp3", "formatM4a", "formatFlac", "formatWav"],
      ...["aac", "opus", "mp3", "vorbis", "flac"].map((codec) => `codec.${codec}`),
      ...["mp3", "m4a", "flac", "wav"].map((format) => `made.${format}`),
      ...["previous", "next", "mute", "lyricsButton", "nowPlaying"],
      ...["rate_limited", "bot_block"].map((reason) => `pause.${reason}`),
      ...["none", "firefox", "chrome", "chromium", "edge", "brave", "opera", "vivaldi"].map(
        (browser) => `cookies.${browser}`,
      ),
    ];
    expect(computed.filter((key) => !(key in texts))).toEqual([]);
  });

  it("keeps typographic punctuation", () => {
    const all = Object.values(texts).join("\n");
    expect(all).not.toMatch(/'|\.\.\./);
    expect(texts.unsupported).toBe("That link isn’t supported");
    expect(texts.gathering).toBe("Gathering releases…");
    expect(texts.formatMp3).toBe("MP3 · 320 kbps");
    expect(texts.updateFailed).toBe("Couldn’t check — try again later");
  });
});

describe("uiText", () => {
  it.each<[TextKey, Record<string, string | number | null | undefined>, string]>([
    ["downloadN", { n: 3 }, "Download 3"],
    ["downloadN", {}, "Download "],
    ["downloadN", { n: null }, "Download "],
    ["downloadN", { n: 0 }, "Download 0"],
    ["tracksOf", { n: formatCount(1200), total: formatCount(2500) }, "1,200 of 2,500 tracks"],
    ["preparing", { p: 42 }, "Getting the download engine ready… 42%"],
    ["revealFailed", { message: "{n} $& $1" }, "Couldn’t open the folder: {n} $& $1"],
    ["placeholder", { n: 1 }, "Paste a Spotify or Apple Music link, or search"],
  ])("%s with %j", (key, params, text) => expect(uiText(key, params)).toBe(text));

  it("does not take placeholder values from the object prototype", () => {
    expect(uiText("revealFailed", {})).toBe("Couldn’t open the folder: ");
    expect(uiText("updateReady", Object.create({ version: "9" }))).toBe("Sondrel  is ready");
  });
});

describe("formatters", () => {
  it.each([
    [0, "0"],
    [999, "999"],
    [1234567, "1,234,567"],
    [-1234, "-1,234"],
    [100000, "100,000"],
  ])("formatCount(%d) is %s", (n, text) => expect(formatCount(n)).toBe(text));

  it.each<[number | null | undefined, string]>([
    [61000, "1:01"],
    [3723000, "1:02:03"],
    [400, "0:00"],
    [0, ""],
    [-5000, ""],
    [null, ""],
    [undefined, ""],
    [45000, "0:45"],
    [187000, "3:07"],
    [3599600, "1:00:00"],
    [59500, "1:00"],
  ])("formatDuration(%s) is %j", (ms, text) => expect(formatDuration(ms)).toBe(text));

  const tracksOf = (...ms: Array<number | null | undefined>) => ms.map((durationMs) => ({ durationMs }));
  it.each([
    [tracksOf(3000000, 660000), "1 h 1 min"],
    [tracksOf(89000), "1 min"],
    [tracksOf(20000), "0 min"],
    [tracksOf(10000, null, undefined, 10000), "0 min"],
    [tracksOf(3570000), "1 h 0 min"],
    [tracksOf(), ""],
    [tracksOf(null), ""],
  ])("formatTotalDuration(%j) is %j", (tracks, text) => expect(formatTotalDuration(tracks)).toBe(text));

  it.each([
    [0, "0.0"],
    [3565158, "3.4"],
    [18769510, "17.9"],
    [1048576, "1.0"],
  ])("formatMegabytes(%d) is %s", (bytes, text) => expect(formatMegabytes(bytes)).toBe(text));
});
