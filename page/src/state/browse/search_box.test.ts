import { describe, expect, it } from "vitest";
import { BridgeError } from "../../api/transport";
import type { CataloguePage } from "../../api/records";
import { openErrorText, SearchBox } from "./search_box";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

const page = (title: string): CataloguePage => ({ kind: "search", key: `search:${title}`, title });
const coded = (message: string, code?: string) => new BridgeError(message, code);

describe("openErrorText", () => {
  it.each<[unknown, string]>([
    [coded("Not a link we know", "unsupported"), "That link isn’t supported"],
    [coded("HTTP 404 for open.spotify.com", "not_found"), "HTTP 404 for open.spotify.com"],
    [coded(""), "Couldn’t reach Spotify. Check your connection."],
    ["a thrown text", "Couldn’t reach Spotify. Check your connection."],
    [null, "Couldn’t reach Spotify. Check your connection."],
  ])("%s", (error, text) => expect(openErrorText(error)).toBe(text));
});

describe("SearchBox", () => {
  it("shows only the newest of two overlapping requests and stays busy until it ends", async () => {
    const answers = [deferred<CataloguePage>(), deferred<CataloguePage>()];
    const shown: string[] = [];
    let call = 0;
    const box = new SearchBox(() => answers[call++].promise, (p) => shown.push(p.title));
    const first = box.openText("first");
    const second = box.openText("second");
    answers[0].resolve(page("first"));
    await first;
    expect([box.busy, shown]).toEqual([true, []]);
    answers[1].resolve(page("second"));
    await second;
    expect([box.busy, shown]).toEqual([false, ["second"]]);
  });

  it("lets a failure of an older request neither set the error nor end the busy state", async () => {
    const answers = [deferred<CataloguePage>(), deferred<CataloguePage>()];
    let call = 0;
    const box = new SearchBox(() => answers[call++].promise, () => {});
    const first = box.openText("first");
    const second = box.openText("second");
    answers[0].reject(coded("boom"));
    await first;
    expect([box.busy, box.error]).toEqual([true, ""]);
    answers[1].reject(coded("", "unsupported"));
    await second;
    expect([box.busy, box.error]).toEqual([false, "That link isn’t supported"]);
  });

  it("clears the error when a request starts and when the user types, not when text is put in", async () => {
    const box = new SearchBox(() => Promise.reject(coded("")), () => {});
    await box.openText("x");
    box.put("spotify:track:4uLU6hMCjMI75M1A2tKUQC");
    expect(box.error).toBe("Couldn’t reach Spotify. Check your connection.");
    box.type("y");
    expect(box.error).toBe("");
    await box.openText("x");
    const retry = box.openText("x");
    expect(box.error).toBe("");
    await retry;
  });

  it("does nothing for blank text", async () => {
    const box = new SearchBox(() => Promise.reject(new Error("asked")), () => {});
    await box.openText(" \t ");
    expect([box.busy, box.error, box.getVersion()]).toEqual([false, "", 0]);
  });

  it("lets go of an old error and of the link it opened once another view is shown", async () => {
    const box = new SearchBox(async (text) => {
      if (text === "bad") throw coded("", "unsupported");
      return page(text);
    }, () => {});
    await box.openText("night songs");
    box.viewShown({ kind: "page", page: page("night songs") });
    expect([box.text, box.error]).toEqual(["", ""]);
    box.put("night songs");
    await box.openText("night songs");
    box.viewShown({ kind: "page", page: page("night songs") });
    expect(box.text).toBe("night songs");
    box.viewShown({ kind: "batch", batchId: "b1" });
    expect(box.text).toBe("");

    box.type("bad");
    await box.openText("bad");
    expect(box.error).toBe("That link isn’t supported");
    box.viewShown({ kind: "home" });
    // The typed text stays; the error goes.
    expect([box.text, box.error]).toEqual(["bad", ""]);
  });
});
