import { describe, expect, it } from "vitest";
import type { SelfTestRequest } from "../api/records";
import { fixedTags, selfTest, type Report, type SelfTestDeps } from "./self_test";

// A core whose decoder knows some files; every call takes 7.4 ms.
function fakeDeps(request: SelfTestRequest | null, changes: Partial<SelfTestDeps> = {}) {
  let clock = 0;
  const calls: string[] = [];
  const reports: Report[] = [];
  const lengths: Record<string, number> = { "/a.m4a": 3.04, "/b.webm": 61.96 };
  const deps: SelfTestDeps = {
    request: async () => request,
    begins: () => void calls.push("begins"),
    decode: async (path) => {
      calls.push(`decode ${path}`);
      clock += 7.4;
      if (!(path in lengths)) throw new Error(`cannot decode ${path}`);
      return { seconds: lengths[path], channels: 2, rate: 44100 };
    },
    encode: async (source, dest, tags) => {
      calls.push(`encode ${source} ${dest} ${JSON.stringify(tags)}`);
      clock += 7.4;
      return { ext: "flac", bytes: 1234 };
    },
    runScenario: async (text) => {
      calls.push(`run ${text}`);
      return { ran: text };
    },
    writeReport: async (report) => void reports.push(report),
    userAgent: "TestAgent/1",
    now: () => clock,
    ...changes,
  };
  return { deps, calls, reports };
}

describe("selfTest", () => {
  it("does nothing and writes nothing without a request", async () => {
    const { deps, calls, reports } = fakeDeps(null);
    expect(await selfTest(deps)).toBe(false);
    expect(calls).toEqual([]);
    expect(reports).toEqual([]);
  });

  it("reports the user agent alone for a request with only a report file", async () => {
    const { deps, reports } = fakeDeps({ out: "/r.json" });
    expect(await selfTest(deps)).toBe(true);
    expect(reports).toEqual([{ userAgent: "TestAgent/1" }]);
  });

  it("runs every test in order, each failure in its own entry", async () => {
    const { deps, calls, reports } = fakeDeps(
      {
        out: "/r.json",
        decode: ["/a.m4a", "/broken.mp3", "/b.webm"],
        encode: { source: "/a.m4a", dest: "/out.flac" },
        run: "open:x",
      },
      { runScenario: async () => Promise.reject(new Error("no network")) },
    );
    expect(await selfTest(deps)).toBe(true);
    expect(calls).toEqual([
      "begins",
      "decode /a.m4a",
      "decode /broken.mp3",
      "decode /b.webm",
      `encode /a.m4a /out.flac ${JSON.stringify(fixedTags)}`,
    ]);
    expect(reports).toEqual([
      {
        userAgent: "TestAgent/1",
        "/a.m4a": { ok: true, seconds: 3, channels: 2, rate: 44100, ms: 7 },
        "/broken.mp3": { ok: false, error: "cannot decode /broken.mp3" },
        "/b.webm": { ok: true, seconds: 62, channels: 2, rate: 44100, ms: 7 },
        encode: { ok: true, ext: "flac", bytes: 1234, ms: 7 },
        scenario: { ok: false, error: "no network" },
      },
    ]);
    expect(fixedTags).toEqual({
      title: "Self test",
      artist: "Sondrel",
      album: "Formats",
      track: "3/12",
      year: "2026",
    });
  });

  it("reports a failed encode and keeps the scenario's result", async () => {
    const { deps, reports } = fakeDeps(
      { out: "/r.json", encode: { source: "/gone.m4a", dest: "/out.mp3" }, run: "bogus" },
      { encode: async () => Promise.reject(new Error("file not found")) },
    );
    await selfTest(deps);
    expect(reports[0]).toEqual({
      userAgent: "TestAgent/1",
      encode: { ok: false, error: "file not found" },
      scenario: { ran: "bogus" },
    });
  });

  it.each([
    ["the request cannot be read", { request: () => Promise.reject(new Error("not JSON")) }],
    ["the report cannot be written", { writeReport: () => Promise.reject(new Error("read-only")) }],
  ])("fails when %s, so that the page starts as usual", async (_, changes) => {
    const { deps } = fakeDeps({ out: "/r.json" }, changes);
    await expect(selfTest(deps)).rejects.toThrow();
  });
});
