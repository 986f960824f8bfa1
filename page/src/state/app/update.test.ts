import { describe, expect, it } from "vitest";
import { FakeClock } from "../../testing/fake_clock";
import {
  checkEveryMs,
  firstCheckMs,
  footerUpdate,
  restartButton,
  Updates,
  type FoundUpdate,
  type UpdateState,
} from "./update";

// A promise the test settles by hand.
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: Error) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// The host's updater, answering each call from the queue of answers the test
// lines up (or at once with `found`, nothing to download and no failure).
function fakeUpdater(found: FoundUpdate | null = { version: "0.3.0", current: "0.2.1" }) {
  const calls: string[] = [];
  type Step = "check" | "download" | "install" | "restart";
  const pending: Record<Step, Array<Promise<unknown>>> = {
    check: [],
    download: [],
    install: [],
    restart: [],
  };
  const answer = <T>(name: Step, fallback: T) => {
    calls.push(name);
    return (pending[name].shift() as Promise<T> | undefined) ?? Promise.resolve(fallback);
  };
  return {
    calls,
    pending,
    updater: {
      check: () => answer("check", found),
      download: () => answer("download", undefined),
      install: () => answer("install", undefined),
      restart: () => answer("restart", undefined),
    },
  };
}

function setUp({
  found,
  insideHost = true,
  preview = null as string | null,
}: { found?: FoundUpdate | null; insideHost?: boolean; preview?: string | null } = {}) {
  const timers = new FakeClock(1_000_000);
  const fake = fakeUpdater(found);
  const queue = { busy: false };
  const updates = new Updates({
    updater: fake.updater,
    insideHost,
    queueBusy: () => queue.busy,
    storedPreview: () => preview,
    timers,
  });
  const seen: UpdateState[] = [];
  updates.subscribe(() => seen.push(updates.state));
  return { timers, updates, queue, seen, ...fake };
}

describe("update checks", () => {
  it("checks 15 seconds after start and then every six hours counted from start", async () => {
    const { timers, updates, calls } = setUp({ found: null });
    updates.startUpdateChecks();
    timers.runFor(firstCheckMs - 1);
    expect(calls).toEqual([]);
    timers.runFor(1);
    await settle();
    expect(calls).toEqual(["check"]);
    expect(updates.state.checked).toBe("latest");
    timers.runFor(checkEveryMs - firstCheckMs - 1);
    expect(calls).toEqual(["check"]);
    timers.runFor(1);
    await settle();
    timers.runFor(checkEveryMs);
    await settle();
    expect(calls).toEqual(["check", "check", "check"]);
  });

  it("lets a check for updates during the first check join it", async () => {
    const { timers, updates, calls, pending } = setUp();
    const manifest = deferred<FoundUpdate | null>();
    pending.check.push(manifest.promise);
    updates.startUpdateChecks();
    timers.runFor(firstCheckMs);
    expect(updates.state.checked).toBe("checking");
    const pressed = updates.checkForUpdate();
    const again = updates.checkForUpdate();
    manifest.resolve({ version: "0.3.0", current: "0.2.1" });
    await Promise.all([pressed, again]);
    expect(calls).toEqual(["check", "download"]);
    expect(updates.state).toEqual({
      ready: "0.3.0",
      downloading: null,
      installing: false,
      checked: "idle",
    });
  });

  it("downloads a found update at once, then stops checking", async () => {
    const { timers, updates, calls, pending, seen } = setUp();
    const download = deferred<void>();
    pending.download.push(download.promise);
    updates.startUpdateChecks();
    timers.runFor(firstCheckMs);
    await settle();
    expect(updates.state).toMatchObject({ downloading: "0.3.0", checked: "idle", ready: null });
    download.resolve();
    await settle();
    expect(updates.state).toMatchObject({ downloading: null, ready: "0.3.0" });
    expect(seen.map((state) => [state.checked, state.downloading, state.ready])).toEqual([
      ["checking", null, null],
      ["idle", "0.3.0", null],
      ["idle", null, "0.3.0"],
    ]);
    timers.runFor(checkEveryMs * 2);
    await updates.checkForUpdate();
    expect(calls).toEqual(["check", "download"]);
  });

  it.each([
    ["the check", "check"],
    ["the download", "download"],
  ] as const)("shows a failure of %s until the next check", async (_, step) => {
    const { updates, pending } = setUp();
    pending[step].push(Promise.reject(new Error("offline")));
    await updates.checkForUpdate();
    expect(updates.state).toMatchObject({ checked: "failed", downloading: null, ready: null });
    await updates.checkForUpdate();
    expect(updates.state).toMatchObject({ checked: "idle", ready: "0.3.0" });
  });
});

describe("installing", () => {
  async function ready() {
    const world = setUp();
    await world.updates.checkForUpdate();
    world.calls.length = 0;
    return world;
  }

  it("waits while the download queue is busy, then installs and restarts", async () => {
    const { updates, queue, calls } = await ready();
    queue.busy = true;
    expect(restartButton(updates.state, queue.busy)).toEqual({
      key: "restartAfterDownloads",
      enabled: false,
    });
    await updates.installUpdate();
    expect(calls).toEqual([]);
    expect(updates.state.installing).toBe(false);

    queue.busy = false;
    expect(restartButton(updates.state, queue.busy)).toEqual({
      key: "restartToUpdate",
      enabled: true,
    });
    await updates.installUpdate();
    expect(calls).toEqual(["install", "restart"]);
    expect(updates.state.installing).toBe(true);
    expect(restartButton(updates.state, false)).toEqual({ key: "updating", enabled: false });
  });

  it("starts one install at a time", async () => {
    const { updates, calls, pending } = await ready();
    const install = deferred<void>();
    pending.install.push(install.promise);
    const first = updates.installUpdate();
    await updates.installUpdate();
    install.resolve();
    await first;
    expect(calls).toEqual(["install", "restart"]);
  });

  it.each([["install"], ["restart"]] as const)(
    "keeps the update ready when the %s fails",
    async (step) => {
      const { updates, pending } = await ready();
      pending[step].push(Promise.reject(new Error("no space left")));
      await updates.installUpdate();
      expect(updates.state).toMatchObject({ ready: "0.3.0", installing: false });
    },
  );

  it("does nothing without an update ready", async () => {
    const { updates, calls } = setUp({ found: null });
    await updates.checkForUpdate();
    await updates.installUpdate();
    expect(calls).toEqual(["check"]);
  });
});

describe("without the host", () => {
  it("shows the stored preview version and neither checks nor installs", async () => {
    const { timers, updates, calls } = setUp({ insideHost: false, preview: "9.9.9" });
    updates.startUpdateChecks();
    expect(updates.state).toMatchObject({ ready: "9.9.9", checked: "idle" });
    timers.runFor(checkEveryMs);
    await updates.checkForUpdate();
    await updates.installUpdate();
    expect(calls).toEqual([]);
    expect(updates.state.installing).toBe(false);
  });

  it("reads as up to date once asked, when no preview is stored", async () => {
    const { updates, calls } = setUp({ insideHost: false });
    updates.startUpdateChecks();
    expect(updates.state.checked).toBe("idle");
    await updates.checkForUpdate();
    expect(updates.state.checked).toBe("latest");
    expect(calls).toEqual([]);
  });
});

describe("footerUpdate", () => {
  const base: UpdateState = { ready: null, downloading: null, installing: false, checked: "idle" };
  it.each([
    [
      { ready: "0.3.0", downloading: "0.4.0" },
      { kind: "note", key: "updateReady", version: "0.3.0" },
    ],
    [{ downloading: "0.3.0" }, { kind: "note", key: "updateDownloading", version: "0.3.0" }],
    [{ checked: "checking" }, { kind: "button", key: "checkingUpdates", enabled: false }],
    [{ checked: "latest" }, { kind: "button", key: "upToDate", enabled: true }],
    [{ checked: "failed" }, { kind: "button", key: "updateFailed", enabled: true }],
    [{}, { kind: "button", key: "checkUpdates", enabled: true }],
  ] as Array<[Partial<UpdateState>, unknown]>)("%o", (changes, expected) => {
    expect(footerUpdate({ ...base, ...changes })).toEqual(expected);
  });
});
