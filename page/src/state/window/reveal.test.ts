import { describe, expect, it } from "vitest";
import { FileReveal, type RevealOutcome } from "./reveal";

function setUp(outcome: () => Promise<RevealOutcome>) {
  const notices: string[] = [];
  const asked: string[] = [];
  const reveal = new FileReveal(
    {
      revealFile: (path) => (asked.push(`file ${path}`), outcome()),
      revealBatch: (batch) => (asked.push(`batch ${batch.id}`), outcome()),
    },
    (message) => notices.push(message),
  );
  return { reveal, notices, asked };
}

describe("FileReveal", () => {
  it.each<[string, () => Promise<RevealOutcome>, string[]]>([
    ["says nothing when the file manager shows it", async () => "shown", []],
    ["says the file has gone", async () => "gone", ["That file isn’t there any more."]],
    [
      "passes the failure on",
      () => Promise.reject(new Error("no file manager")),
      ["Couldn’t open the folder: no file manager"],
    ],
  ])("%s", async (_, outcome, expected) => {
    const { reveal, notices, asked } = setUp(outcome);
    await reveal.revealFile("/music/a.mp3");
    await reveal.revealBatch({ id: "b1", folder: "/music/B" });
    expect(asked).toEqual(["file /music/a.mp3", "batch b1"]);
    expect(notices).toEqual([...expected, ...expected]);
  });
});
