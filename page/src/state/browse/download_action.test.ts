import { describe, expect, it } from "vitest";
import { batchRequest, DownloadAction, type BatchRequest } from "./download_action";
import type { CataloguePage, Track } from "../../api/records";
import type { ToastAction } from "../window/toasts";

const track = (id: string, cover?: string): Track => ({ id, title: `Song ${id}`, artists: [], cover });
const search: CataloguePage = { kind: "search", key: "search:night", title: "night", query: "night" };
const artist: CataloguePage = {
  kind: "artist",
  key: "artist:A",
  title: "The Band",
  image: "header.jpg",
  avatar: "face.jpg",
};
const album: CataloguePage = { kind: "album", key: "album:B", title: "Night Songs", image: "cover.jpg" };

describe("batchRequest", () => {
  it.each<[string, CataloguePage, Track[], Partial<BatchRequest>]>([
    [
      "one track from a search stands for itself",
      search,
      [track("t1", "t1.jpg")],
      { source: "track:t1", title: "Song t1", cover: "t1.jpg" },
    ],
    [
      "several tracks from a search are named after the query",
      search,
      [track("t1", "t1.jpg"), track("t2", "t2.jpg")],
      { source: "search:night", title: "night", cover: "t1.jpg" },
    ],
    ["an artist's batch shows the portrait", artist, [track("t1")], { source: "artist:A", title: "The Band", cover: "face.jpg" }],
    [
      "an artist without a portrait shows the page image",
      { ...artist, avatar: undefined },
      [track("t1")],
      { cover: "header.jpg" },
    ],
    ["a collection uses its key, title and image", album, [track("t1", "t1.jpg")], { source: "album:B", title: "Night Songs", cover: "cover.jpg" }],
    ["no image gives no cover", { ...album, image: "" }, [track("t1")], { cover: null }],
  ])("%s", (_, page, tracks, expected) => {
    expect(batchRequest(page, tracks, undefined, false)).toMatchObject(expected);
  });

  it("passes tracks, placement and force through", () => {
    const placement = [{ order: 4, number: 5 }];
    expect(batchRequest(album, [track("t1")], placement, true)).toEqual({
      source: "album:B",
      title: "Night Songs",
      cover: "cover.jpg",
      tracks: [track("t1")],
      placement,
      force: true,
    });
  });
});

describe("DownloadAction", () => {
  function setUp(answers: Array<{ queued: number; skipped: number } | Error>) {
    const requests: BatchRequest[] = [];
    const toasts: Array<{ message: string; action?: ToastAction }> = [];
    const action = new DownloadAction(
      async (request) => {
        requests.push(request);
        const answer = answers.shift()!;
        if (answer instanceof Error) throw answer;
        return answer;
      },
      (message, toastAction) => toasts.push({ message, action: toastAction }),
    );
    return { action, requests, toasts };
  }

  it("does nothing without tracks", async () => {
    const { action, requests, toasts } = setUp([]);
    await action.downloadTracks(album, []);
    expect([requests, toasts]).toEqual([[], []]);
  });

  it("says how many were added", async () => {
    const { action, toasts } = setUp([{ queued: 2, skipped: 1 }]);
    await action.downloadTracks(album, [track("1"), track("2"), track("3")]);
    expect(toasts).toEqual([{ message: "Added 2 to downloads", action: undefined }]);
  });

  it("offers to download again when everything was there, and then forces it", async () => {
    const { action, requests, toasts } = setUp([
      { queued: 0, skipped: 2 },
      { queued: 2, skipped: 0 },
    ]);
    await action.downloadTracks(album, [track("1"), track("2")], [
      { order: 0, number: 1 },
      { order: 1, number: 2 },
    ]);
    expect(toasts[0].message).toBe("Already downloaded");
    expect(toasts[0].action?.label).toBe("Download again");
    toasts[0].action!.run();
    await new Promise((resolve) => setTimeout(resolve));
    expect(requests.map((r) => r.force)).toEqual([false, true]);
    expect(requests[1].placement).toEqual(requests[0].placement);
    expect(toasts[1].message).toBe("Added 2 to downloads");
  });

  it("says added 0 when nothing was queued or skipped", async () => {
    const { action, toasts } = setUp([{ queued: 0, skipped: 0 }]);
    await action.downloadTracks(album, [track("1")]);
    expect(toasts[0].message).toBe("Added 0 to downloads");
  });

  it("shows why the queue refused", async () => {
    const { action, toasts } = setUp([new Error("Downloads folder is not writable")]);
    await action.downloadTracks(album, [track("1")]);
    expect(toasts).toEqual([{ message: "Downloads folder is not writable", action: undefined }]);
  });
});
