// Beside a done item's status: what its file was made from and what it was
// made into, "Opus 128 kbps → MP3 320". A 320 kbps MP3 of a 128 kbps source
// is no better than its source, and the row says so.

import { uiText, type TextKey } from "../../strings";
import { joiner } from "./batch_texts";
import type { QueueItem } from "../../api/records";

export type QualityItem = Pick<QueueItem, "state" | "path" | "sourceCodec" | "sourceBitrate" | "sourceRate">;

const namedCodecs = new Set(["aac", "opus", "mp3", "vorbis", "flac"]);
const madeFormats = new Set(["mp3", "m4a", "flac", "wav"]);

// Empty unless the item is done and its source was read. The saved file's
// extension tells what it became: an M4A asked of a source that is not AAC
// is saved as MP3. With `withRate`, the source's sample rate too.
export function qualityLabel(item: QualityItem, withRate = false): string {
  const { state, path, sourceCodec, sourceBitrate, sourceRate } = item;
  if (state !== "done" || !sourceCodec || !path) return "";
  const made = path.slice(path.lastIndexOf(".") + 1).toLowerCase();
  if (!madeFormats.has(made)) return "";
  const codec = namedCodecs.has(sourceCodec) ? uiText(`codec.${sourceCodec}` as TextKey) : sourceCodec.toUpperCase();
  const source = [sourceBitrate ? uiText("sourceBitrate", { codec, kbps: Math.round(sourceBitrate / 1000) }) : codec];
  if (withRate && sourceRate) source.push(uiText("sourceRate", { khz: sourceRate / 1000 }));
  return uiText("madeFrom", { source: source.join(joiner), made: uiText(`made.${made}` as TextKey) });
}
