import { describe, expect, it } from "vitest";
import { qualityLabel, type QualityItem } from "./quality_label";

const done = (path: string, source: Partial<QualityItem>): QualityItem => ({ state: "done", path, ...source });
const opus = { sourceCodec: "opus", sourceBitrate: 128_400, sourceRate: 48_000 };

describe("a done item's quality label", () => {
  it.each<[string, QualityItem, string, string]>([
    ["an MP3 made of Opus", done("/m/A/01 A - B.mp3", opus), "Opus 128 kbps → MP3 320", "Opus 128 kbps · 48 kHz → MP3 320"],
    [
      "an M4A as streamed",
      done("/m/A/01 A - B.m4a", { sourceCodec: "aac", sourceBitrate: 129_999, sourceRate: 44_100 }),
      "AAC 130 kbps → M4A",
      "AAC 130 kbps · 44.1 kHz → M4A",
    ],
    [
      "a FLAC made of an MP3",
      done("C:\\Music\\A.b\\01 A - B.FLAC", { sourceCodec: "mp3", sourceBitrate: 160_000, sourceRate: 22_050 }),
      "MP3 160 kbps → FLAC",
      "MP3 160 kbps · 22.05 kHz → FLAC",
    ],
    ["a WAV of a source without a bit rate", done("/m/A/01.wav", { sourceCodec: "vorbis", sourceRate: 44_100 }), "Vorbis → WAV", "Vorbis · 44.1 kHz → WAV"],
    ["a codec without a name of ours", done("/m/A/01.mp3", { sourceCodec: "alac", sourceBitrate: 900_000 }), "ALAC 900 kbps → MP3 320", "ALAC 900 kbps → MP3 320"],
  ])("%s", (_, item, label, withRate) => {
    expect(qualityLabel(item)).toBe(label);
    expect(qualityLabel(item, true)).toBe(withRate);
  });

  it.each<[string, QualityItem]>([
    ["a file from before sources were read", done("/m/A/01.mp3", {})],
    ["an item the library already had", { ...done("/m/A/01.mp3", opus), state: "skipped" }],
    ["an item being downloaded again", { ...done("/m/A/01.mp3", opus), state: "downloading" }],
    ["an episode saved as it came", done("/m/Show/Episode.ogg", opus)],
    ["no saved file", { state: "done", ...opus }],
  ])("is empty for %s", (_, item) => {
    expect(qualityLabel(item)).toBe("");
  });
});
