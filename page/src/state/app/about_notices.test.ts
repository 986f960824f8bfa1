import { describe, expect, it, vi } from "vitest";
import { AboutNotices } from "./about_notices";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<T>((yes, no) => ((resolve = yes), (reject = no)));
  return { promise, resolve, reject };
}

describe("the About view's notices", () => {
  it("reads once while the core answers, then keeps the text", async () => {
    const answer = deferred<string>();
    const read = vi.fn(() => answer.promise);
    const notices = new AboutNotices(read);
    const first = notices.load();
    const second = notices.load();
    expect(notices.state).toEqual({ kind: "loading" });
    answer.resolve("Sondrel 1.0: licence and third-party notices");
    await Promise.all([first, second]);
    await notices.load();
    expect(read).toHaveBeenCalledTimes(1);
    expect(notices.state).toEqual({ kind: "shown", text: "Sondrel 1.0: licence and third-party notices" });
  });

  it("shows why a read failed and reads again on the next opening", async () => {
    const read = vi
      .fn<() => Promise<string>>()
      .mockRejectedValueOnce(new Error("/opt/sondrel/THIRD-PARTY-NOTICES.txt is missing"))
      .mockResolvedValueOnce("the notices");
    const notices = new AboutNotices(read);
    await notices.load();
    expect(notices.state).toEqual({ kind: "failed", message: "/opt/sondrel/THIRD-PARTY-NOTICES.txt is missing" });
    const seen: string[] = [];
    notices.subscribe(() => seen.push(notices.state.kind));
    await notices.load();
    expect(seen).toEqual(["loading", "shown"]);
  });
});
