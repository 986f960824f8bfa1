import { describe, expect, it, vi } from "vitest";
import type { MenuEntry, MenuItem } from "../../state/window/menu";
import { batchMenu, type BatchMenuServices, type MenuBatch, type MenuItemView } from "./batch_menu";

function services(items: MenuItemView[], anyDone = true) {
  const calls: string[] = [];
  const op = (name: string) => (arg?: unknown) => {
    calls.push(arg === undefined ? name : `${name} ${typeof arg === "string" ? arg : (arg as MenuBatch).id}`);
    return Promise.resolve(true);
  };
  const provided: BatchMenuServices = {
    batchItems: () => items,
    anyBatchDone: () => anyDone,
    playBatch: op("playBatch"),
    revealBatch: op("revealBatch"),
    showInFolderLabel: () => "Show in Finder",
    retryFailed: op("retryFailed"),
    cancelBatch: op("cancelBatch"),
    removeBatch: op("removeBatch"),
    clearFinished: op("clearFinished"),
    checkBatch: op("checkBatch"),
    setKeepInSync: (batchId: string, on: boolean) => {
      calls.push(`setKeepInSync ${batchId} ${on}`);
      return Promise.resolve(true);
    },
  };
  return { provided, calls };
}

// Label, with "(off)" when disabled, "!" when drawn in the error colour and
// "[x]" or "[ ]" for a switch.
function shape(entries: MenuEntry[]): string[] {
  return entries.map((entry) =>
    entry === "separator"
      ? "---"
      : `${entry.icon ?? "-"} ${entry.label}${entry.disabled ? " (off)" : ""}${entry.danger ? " !" : ""}` +
        (entry.checked === undefined ? "" : entry.checked ? " [x]" : " [ ]"),
  );
}

const finished: MenuBatch = { id: "b1", done: true, folder: "/music/Night Songs" };
const running: MenuBatch = { id: "b1", done: false, folder: "/music/Night Songs" };
const done = { state: "done", path: "/music/Night Songs/01.mp3" };

describe("batchMenu", () => {
  it.each<[string, MenuBatch, MenuItemView[], boolean, string[]]>([
    [
      "a finished batch",
      finished,
      [done],
      true,
      ["play Play", "folder Show in Finder", "---", "trash Remove from history !", "- Clear finished downloads"],
    ],
    [
      "a running batch with a failure",
      running,
      [done, { state: "failed" }, { state: "downloading" }],
      false,
      [
        "play Play",
        "folder Show in Finder",
        "retry Retry failed",
        "close Cancel",
        "---",
        "trash Remove from history !",
        "- Clear finished downloads (off)",
      ],
    ],
    [
      "a finished batch with a cancelled item",
      finished,
      [{ state: "cancelled" }],
      true,
      ["play Play", "folder Show in Finder", "retry Retry failed", "---", "trash Remove from history !", "- Clear finished downloads"],
    ],
    [
      "no items and nowhere to look",
      { id: "b1", done: true, folder: "" },
      [],
      true,
      ["play Play (off)", "folder Show in Finder (off)", "---", "trash Remove from history !", "- Clear finished downloads"],
    ],
    [
      "no folder but a saved file",
      { id: "b1", done: true },
      [done],
      true,
      ["play Play", "folder Show in Finder", "---", "trash Remove from history !", "- Clear finished downloads"],
    ],
    [
      "a playlist kept in sync",
      { ...finished, source: "playlist:p1", keepInSync: true },
      [done],
      true,
      [
        "play Play",
        "folder Show in Finder",
        "---",
        "download Check for new tracks",
        "check Keep in sync [x]",
        "---",
        "trash Remove from history !",
        "- Clear finished downloads",
      ],
    ],
    [
      "an Apple Music album not kept in sync",
      { ...finished, source: "apple:album:us:77" },
      [done],
      true,
      [
        "play Play",
        "folder Show in Finder",
        "---",
        "download Check for new tracks",
        "- Keep in sync [ ]",
        "---",
        "trash Remove from history !",
        "- Clear finished downloads",
      ],
    ],
    [
      "a single song, which cannot change",
      { ...finished, source: "track:t1" },
      [done],
      true,
      ["play Play", "folder Show in Finder", "---", "trash Remove from history !", "- Clear finished downloads"],
    ],
  ])("%s", (_, batch, items, anyDone, expected) => {
    expect(shape(batchMenu(services(items, anyDone).provided, batch, () => {}))).toEqual(expected);
  });

  it("runs each item's operation on this batch", () => {
    const { provided, calls } = services([done, { state: "failed" }]);
    const entries = batchMenu(provided, running, () => {}).filter((entry): entry is MenuItem => entry !== "separator");
    const byLabel = (label: string) => entries.find((entry) => entry.label === label)!;
    for (const label of ["Play", "Show in Finder", "Retry failed", "Cancel", "Clear finished downloads"])
      byLabel(label).onSelect();
    expect(calls).toEqual(["playBatch b1", "revealBatch b1", "retryFailed b1", "cancelBatch b1", "clearFinished"]);
  });

  it("checks the source and flips the switch of this batch", () => {
    for (const keepInSync of [false, true]) {
      const { provided, calls } = services([done]);
      const entries = batchMenu(provided, { ...finished, source: "podcast:9", keepInSync }, () => {}).filter(
        (entry): entry is MenuItem => entry !== "separator",
      );
      for (const label of ["Check for new tracks", "Keep in sync"])
        entries.find((entry) => entry.label === label)!.onSelect();
      expect(calls).toEqual(["checkBatch b1", `setKeepInSync b1 ${!keepInSync}`]);
    }
  });

  it("tells that the batch went only once the queue has removed it", async () => {
    const { provided } = services([done]);
    let answer!: (gone: boolean) => void;
    provided.removeBatch = () => new Promise((resolve) => (answer = resolve));
    const removed = vi.fn();
    const remove = batchMenu(provided, finished, removed).find(
      (entry): entry is MenuItem => entry !== "separator" && entry.icon === "trash",
    )!;
    remove.onSelect();
    await Promise.resolve();
    expect(removed).not.toHaveBeenCalled();
    answer(true);
    await vi.waitFor(() => expect(removed).toHaveBeenCalledOnce());
  });

  it("does not tell when the removal failed", async () => {
    const { provided } = services([done]);
    provided.removeBatch = () => Promise.resolve(false);
    const removed = vi.fn();
    const remove = batchMenu(provided, finished, removed).find(
      (entry): entry is MenuItem => entry !== "separator" && entry.icon === "trash",
    )!;
    remove.onSelect();
    await new Promise((resolve) => setTimeout(resolve));
    expect(removed).not.toHaveBeenCalled();
  });
});
