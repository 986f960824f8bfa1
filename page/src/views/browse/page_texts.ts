// The composed texts of a catalogue page: the hero's label and line, the
// "Load more" counts and a release's line.

import { formatCount, formatTotalDuration, uiText, type TextKey } from "../../strings";
import type { CataloguePage, Release } from "../../api/records";

export const defaultTint = "rgb(40, 44, 52)";
const separator = " · ";
const longTitle = 28;

export function tintOf(page: CataloguePage): string {
  return page.color || defaultTint;
}

export function isLongTitle(title: string): boolean {
  return [...title].length > longTitle;
}

export function heroLabel(page: CataloguePage): string {
  const keys: Record<string, TextKey> = { podcast: "podcast", playlist: "playlist", track: "song" };
  return uiText(keys[page.kind] ?? "album");
}

const joined = (parts: Array<string | null | undefined>) => parts.filter((part) => !!part).join(separator);

// The line under a collection's title: who, when, how many, how long.
export function heroLine(page: CataloguePage): string {
  const tracks = page.tracks ?? [];
  const total = page.total ?? tracks.length;
  if (page.kind === "podcast") return joined([page.author, uiText("episodes", { n: formatCount(total) })]);
  const partial = page.nextOffset == null && tracks.length < total;
  const count =
    page.kind === "track"
      ? null
      : partial
        ? uiText("tracksOf", { n: formatCount(tracks.length), total: formatCount(total) })
        : uiText("tracks", { n: formatCount(total) });
  return joined([
    page.subtitle,
    page.kind === "album" && page.year ? String(page.year) : null,
    count,
    formatTotalDuration(tracks),
  ]);
}

export function moreLabel(shown: number, of: number): string {
  return `${uiText("more")}${separator}${shown}/${of}`;
}

export function releaseLine(release: Release): string {
  const types: Record<string, string> = { SINGLE: uiText("single"), EP: "EP", COMPILATION: uiText("compilation") };
  return joined([release.year ? String(release.year) : null, types[release.type ?? ""] ?? uiText("album")]);
}
