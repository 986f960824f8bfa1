import { describe, expect, it } from "vitest";
import { dirname, invoke, join } from "./client";

describe("path text", () => {
  it.each([
    [["/music/", "Artist", "/Album/"], "/music/Artist/Album"],
    [["", "a"], "a"],
    [["/"], ""],
    [["a", "", "b"], "a/b"],
  ])("join(%j)", (parts, joined) => expect(join(...parts)).toBe(joined));

  it.each([
    ["/a/b.mp3", "/a"],
    ["b.mp3", "b.mp3"],
    ["/x", "/x"],
  ])("dirname(%s)", (path, dir) => expect(dirname(path)).toBe(dir));
});

describe("outside the app", () => {
  it("keeps text files in the browser and refuses the rest", async () => {
    await invoke("write_text", { path: "/browser/settings.json", text: "{}" });
    expect(await invoke("read_text", { path: "/browser/settings.json" })).toBe("{}");
    expect(await invoke("exists", { path: "/browser/other.json" })).toBe(false);
    await expect(invoke("read_file", { path: "/x" })).rejects.toThrow(
      "read_file needs the desktop app",
    );
  });
});
