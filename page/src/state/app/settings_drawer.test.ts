import { describe, expect, it, vi } from "vitest";
import { AppVersion, folderLabel, SaveFolder, type SaveFolderSurroundings } from "./settings_drawer";

describe("folderLabel", () => {
  it.each([
    ["C:\\Users\\me\\Music\\Sondrel", "Music/Sondrel"],
    ["/home/me/Music/Sondrel", "Music/Sondrel"],
    ["/home/me/Music/Sondrel/", "Music/Sondrel"],
    ["\\\\server\\share\\Music\\", "share/Music"],
    ["C:\\Sondrel", "C:/Sondrel"],
    ["/Sondrel", "Sondrel"],
    ["/", ""],
    ["", ""],
  ])("shows %s as %s", (path, label) => expect(folderLabel(path)).toBe(label));
});

function saveFolder(current: string | undefined, answer: () => Promise<string | null>) {
  const around = {
    current: () => current,
    choose: vi.fn<SaveFolderSurroundings["choose"]>(answer),
    store: vi.fn(async (_folder: string) => {}),
    open: vi.fn(async (_folder: string) => {}),
    failed: vi.fn((_message: string) => {}),
  };
  return { folder: new SaveFolder(around), around };
}

describe("SaveFolder", () => {
  it("opens the picker at the current folder and stores the chosen one", async () => {
    const { folder, around } = saveFolder("/home/me/Music/Sondrel", async () => "/mnt/music");
    await folder.change();
    expect(around.choose).toHaveBeenCalledWith("/home/me/Music/Sondrel");
    expect(around.store.mock.calls).toEqual([["/mnt/music"]]);
  });

  it.each([
    ["cancelled", async () => null],
    ["closed with no folder", async () => ""],
  ])("changes nothing when the picker is %s", async (_, answer) => {
    const { folder, around } = saveFolder("/m", answer);
    await folder.change();
    expect(around.store).not.toHaveBeenCalled();
    expect(around.failed).not.toHaveBeenCalled();
  });

  it("says why when the picker could not open", async () => {
    const { folder, around } = saveFolder("/m", async () => {
      throw new Error("choose_folder needs the desktop app");
    });
    await folder.change();
    expect(around.store).not.toHaveBeenCalled();
    expect(around.failed).toHaveBeenCalledWith("choose_folder needs the desktop app");
  });

  it("ignores a file manager that cannot show the folder", async () => {
    const { folder, around } = saveFolder("/m", async () => null);
    around.open.mockRejectedValueOnce(new Error("no file manager"));
    await expect(folder.open()).resolves.toBeUndefined();
    expect(around.open).toHaveBeenCalledWith("/m");
  });
});

describe("AppVersion", () => {
  it("shows the host's version, and nothing when it cannot be read", async () => {
    const read = vi.fn<() => Promise<string>>().mockResolvedValueOnce("0.3.0").mockRejectedValueOnce(new Error("x"));
    const version = new AppVersion(read, true);
    expect(version.text).toBe("");
    await version.refresh();
    expect(version.text).toBe("0.3.0");
    await version.refresh();
    expect(version.text).toBe("");
  });

  it("shows only the newest of two overlapping reads", async () => {
    const answers: Array<(text: string) => void> = [];
    const version = new AppVersion(() => new Promise((resolve) => answers.push(resolve)), true);
    const first = version.refresh();
    const second = version.refresh();
    answers[1]("0.4.0");
    await second;
    answers[0]("0.3.0");
    await first;
    expect(version.text).toBe("0.4.0");
  });

  it("reads dev without the app's core, asking nothing", async () => {
    const read = vi.fn(async () => "0.3.0");
    const version = new AppVersion(read, false);
    await version.refresh();
    expect(version.text).toBe("dev");
    expect(read).not.toHaveBeenCalled();
  });
});
