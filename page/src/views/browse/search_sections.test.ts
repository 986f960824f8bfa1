import { describe, expect, it } from "vitest";
import type { CataloguePage } from "../../api/records";
import { searchSections } from "./search_sections";

const artist = (n: number) => ({ id: `a${n}`, name: `Artist ${n}` });
const album = (n: number) => ({ id: `l${n}`, name: `Album ${n}`, subtitle: "" });
const search = (artists: number, albums: number): CataloguePage => ({
  kind: "search",
  key: "search:q",
  title: "q",
  query: "q",
  tracks: [],
  artists: Array.from({ length: artists }, (_, i) => artist(i + 1)),
  albums: Array.from({ length: albums }, (_, i) => album(i + 1)),
});

describe("searchSections", () => {
  it("shows a lone artist only as the top result", () => {
    const sections = searchSections(search(1, 0));
    expect([sections.top?.id, sections.artists]).toEqual(["a1", []]);
  });

  it("shows several artists as cards too, the first twelve", () => {
    const sections = searchSections(search(15, 0));
    expect(sections.top?.id).toBe("a1");
    expect(sections.artists.map((a) => a.id)).toEqual(Array.from({ length: 12 }, (_, i) => `a${i + 1}`));
  });

  it("shows the first twelve albums and no top result without artists", () => {
    const sections = searchSections(search(0, 20));
    expect([sections.top, sections.albums.length]).toEqual([null, 12]);
  });
});
