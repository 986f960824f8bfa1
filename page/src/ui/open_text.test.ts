import { describe, expect, it } from "vitest";
import { BridgeError } from "../bridge/client";
import { Opener, openErrorText, type OpenState } from "./open_text";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)));
  return { promise, resolve, reject };
}

describe("openErrorText", () => {
  it.each([
    [new BridgeError("anything", "unsupported"), "That link isn’t supported"],
    [new BridgeError("HTTP 404 for open.spotify.com"), "HTTP 404 for open.spotify.com"],
    [new BridgeError(""), "Couldn’t reach Spotify. Check your connection."],
    ["not an error", "Couldn’t reach Spotify. Check your connection."],
  ])("%s", (error, text) => expect(openErrorText(error)).toBe(text));
});

describe("Opener", () => {
  it("shows only the newest request and stays busy until it ends", async () => {
    const pending = [deferred<never>(), deferred<never>()];
    let call = 0;
    const states: OpenState[] = [];
    const opener = new Opener(
      (state) => states.push(state),
      () => pending[call++].promise,
    );
    const first = opener.openText("first");
    const second = opener.openText("second");
    pending[0].resolve({ kind: "album", title: "Old" } as never);
    await first;
    expect(opener.state).toMatchObject({ busy: true, page: null });
    pending[1].reject(new BridgeError("x", "unsupported"));
    await second;
    expect(opener.state).toEqual({ busy: false, error: "That link isn’t supported", page: null });
  });

  it("ignores blank text", async () => {
    const opener = new Opener(() => {}, () => Promise.reject(new Error("called")));
    await opener.openText("   ");
    expect(opener.state.busy).toBe(false);
  });
});
