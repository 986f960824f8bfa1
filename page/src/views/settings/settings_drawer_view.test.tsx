import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EngineState } from "../../api/records";
import { AppVersion, SaveFolder } from "../../state/app/settings_drawer";
import type { UpdateState } from "../../state/app/update";
import { Versioned } from "../../changes/versioned";
import { SettingsDrawerView, type DrawerSettings, type UpdateSource } from "./settings_drawer_view";

class Held<T> extends Versioned {
  constructor(public value: T | null) {
    super();
  }
  set(value: T | null): void {
    this.value = value;
    this.publish();
  }
}

class FakeUpdates extends Versioned implements UpdateSource {
  state: UpdateState = { ready: null, downloading: null, installing: false, checked: "idle" };
  checkForUpdate = vi.fn(async () => {});
  set(changes: Partial<UpdateState>): void {
    this.state = { ...this.state, ...changes };
    this.publish();
  }
}

const stored: DrawerSettings = {
  downloadDir: "C:\\Users\\me\\Music\\Sondrel",
  format: "flac",
  concurrency: 3,
  lyrics: true,
  playlistFiles: true,
  cookiesFrom: "none",
  removedTracks: "keep",
  theme: "dark",
};
const installed: EngineState = {
  ytdlp: "/tools/yt-dlp",
  version: "2026.10.21",
  installing: false,
  progress: 0,
  received: 0,
  total: 0,
  error: null,
  runtime: { qjs: "/tools/qjs", version: null, installing: false, progress: 0, received: 0, total: 0, error: null },
};

let host: HTMLElement;
let settings: Held<DrawerSettings>;
let engine: Held<EngineState>;
let updates: FakeUpdates;
let change: ReturnType<typeof vi.fn>;
let updateEngine: ReturnType<typeof vi.fn>;
let onClose: ReturnType<typeof vi.fn>;
let about: ReturnType<typeof vi.fn>;
let readVersion: ReturnType<typeof vi.fn<() => Promise<string>>>;

function show(first: DrawerSettings | null = stored) {
  settings = new Held(first);
  act(() =>
    render(
      <SettingsDrawerView
        onClose={onClose}
        settings={settings}
        change={change}
        folder={new SaveFolder({
          current: () => settings.value?.downloadDir,
          choose: async () => null,
          store: async () => {},
          open: async () => {},
          failed: () => {},
        })}
        version={new AppVersion(readVersion, true)}
        engine={engine}
        updateEngine={updateEngine}
        updates={updates}
        about={about}
      />,
      host,
    ),
  );
}

beforeEach(() => {
  host = document.createElement("div");
  document.body.append(host);
  engine = new Held(installed);
  updates = new FakeUpdates();
  change = vi.fn();
  updateEngine = vi.fn();
  onClose = vi.fn();
  about = vi.fn();
  readVersion = vi.fn(async () => "0.3.0");
});

afterEach(() => {
  act(() => render(null, host));
  host.remove();
});

// Drop-downs are named by their label and then what they show.
const control = (label: string) =>
  host.querySelector<HTMLButtonElement>(`[aria-label="${label}"]`) ??
  host.querySelector<HTMLButtonElement>(`.dropdown-button[aria-label^="${label} "]`)!;
const footerLines = () => [...host.querySelectorAll(".settings-footer p")].map((line) => line.textContent);
const settle = () => act(async () => {});
// What the rows show, the switch's state included.
const rowsShown = () =>
  host.querySelector(".settings-rows")!.textContent +
  control("Synced lyrics (.lrc)").getAttribute("aria-checked") +
  control("Playlist file (.m3u8)").getAttribute("aria-checked");

async function choose(label: string, option: string) {
  act(() => control(label).click());
  const item = [...host.querySelectorAll<HTMLElement>('[role="option"]')].find((li) => li.textContent === option);
  act(() => item!.click());
  await settle();
}

describe("SettingsDrawerView", () => {
  it("shows nothing until the settings have been read", () => {
    show(null);
    expect(host.innerHTML).toBe("");
    act(() => settings.set(stored));
    expect(host.querySelector("h2")?.textContent).toBe("Settings");
  });

  it("shows each stored setting in its row", () => {
    show();
    const rows = [...host.querySelectorAll(".settings-row")].map((row) => [
      row.querySelector(".settings-label")!.textContent,
      row.querySelector(".settings-control")!.textContent,
    ]);
    expect(rows).toEqual([
      ["Save to", "Music/SondrelChange"],
      ["Format", "FLAC · 16-bit"],
      ["Downloads at once", "3"],
      ["Synced lyrics (.lrc)", ""],
      ["Playlist file (.m3u8)", ""],
      ["Use cookies from", "None"],
      ["Tracks a source drops", "Keep where they are"],
      ["Theme", "Dark"],
    ]);
    expect(host.querySelector<HTMLElement>(".settings-folder")!.dataset.tip).toBe(stored.downloadDir);
    expect(control("Synced lyrics (.lrc)").getAttribute("aria-checked")).toBe("true");
  });

  it.each<[string, () => Promise<void>, Partial<DrawerSettings>]>([
    ["the number of downloads", () => choose("Downloads at once", "5"), { concurrency: 5 }],
    ["the format", () => choose("Format", "M4A · AAC as streamed, not re-encoded"), { format: "m4a" }],
    ["the theme", () => choose("Theme", "System"), { theme: "system" }],
    ["the browser to take cookies from", () => choose("Use cookies from", "Firefox"), { cookiesFrom: "firefox" }],
    ["what happens to dropped tracks", () => choose("Tracks a source drops", "Move to “Removed”"), { removedTracks: "move" }],
    ["the lyrics", async () => act(() => control("Synced lyrics (.lrc)").click()), { lyrics: false }],
    [
      "the playlist files",
      async () => act(() => control("Playlist file (.m3u8)").click()),
      { playlistFiles: false },
    ],
  ])("writes %s through the store and goes on showing what it holds", async (_, operate, patch) => {
    show();
    const before = rowsShown();
    await operate();
    expect(change.mock.calls).toEqual([[patch]]);
    expect(rowsShown()).toBe(before);
    act(() => settings.set({ ...stored, ...patch }));
    expect(rowsShown()).not.toBe(before);
  });

  it.each<[string, string, string | null]>([
    ["a browser it knows", "vivaldi", null],
    ["none", "none", null],
    ["a browser the engine does not know", "netscape", "“netscape” isn’t a browser Sondrel knows, so no cookies are used."],
  ])("shows cookies from %s, and notes a value it will not use", (_, cookiesFrom, note) => {
    show({ ...stored, cookiesFrom });
    const row = [...host.querySelectorAll(".settings-row")].find(
      (entry) => entry.querySelector(".settings-label")!.textContent === "Use cookies from",
    )!;
    expect(row.querySelector(".settings-control")!.textContent).toBe(cookiesFrom === "vivaldi" ? "Vivaldi" : "None");
    expect(row.querySelector(".settings-note")?.textContent ?? null).toBe(note);
  });

  it("closes from its close button", () => {
    show();
    act(() => control("Close").click());
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe("the drawer's footer", () => {
  it.each<[string, Partial<UpdateState>, string, boolean]>([
    ["offers a check", {}, "Check for updates", true],
    ["reads Checking… and waits during a check", { checked: "checking" }, "Checking…", false],
    ["says up to date after a check found nothing", { checked: "latest" }, "Up to date", true],
    ["says a check failed", { checked: "failed" }, "Couldn’t check — try again later", true],
  ])("%s", async (_, state, text, enabled) => {
    show();
    await settle();
    act(() => updates.set(state));
    expect(footerLines()[0]).toBe(`Sondrel 0.3.0 ${text}`);
    const button = host.querySelector<HTMLButtonElement>(".settings-footer p .link-button")!;
    expect(button.disabled).toBe(!enabled);
    act(() => button.click());
    expect(updates.checkForUpdate).toHaveBeenCalledTimes(enabled ? 1 : 0);
  });

  it.each<[string, Partial<UpdateState>, string]>([
    ["an update ready", { ready: "0.4.0" }, "Sondrel 0.3.0 Sondrel 0.4.0 is ready"],
    ["an update downloading", { downloading: "0.4.0" }, "Sondrel 0.3.0 Downloading 0.4.0…"],
  ])("names %s without a button", async (_, state, line) => {
    show();
    await settle();
    act(() => updates.set(state));
    expect(footerLines()[0]).toBe(line);
    expect(host.querySelectorAll(".settings-footer p")[0].querySelector("button")).toBeNull();
  });

  it("asks for the version each time it opens, and shows none it cannot read", async () => {
    show();
    await settle();
    expect(footerLines()[0]).toBe("Sondrel 0.3.0 Check for updates");
    act(() => render(null, host));
    readVersion.mockRejectedValueOnce(new Error("gone"));
    show();
    await settle();
    expect(readVersion).toHaveBeenCalledTimes(2);
    expect(footerLines()[0]).toBe("Sondrel  Check for updates");
  });

  it("forces an engine update, and waits with the progress while one installs", async () => {
    show();
    expect(footerLines()[1]).toBe("yt-dlp 2026.10.21 Update engine");
    act(() => host.querySelectorAll<HTMLButtonElement>(".settings-footer .link-button")[1].click());
    expect(updateEngine).toHaveBeenCalledOnce();
    act(() => engine.set({ ...installed, installing: true, progress: 19 }));
    const button = host.querySelectorAll<HTMLButtonElement>(".settings-footer .link-button")[1];
    expect([footerLines()[1], button.disabled]).toEqual(["yt-dlp 2026.10.21 Getting the download engine ready… 19%", true]);
  });

  it("leaves out an engine version that is not known", () => {
    engine = new Held<EngineState>({ ...installed, ytdlp: null, version: null, error: "offline" });
    show();
    expect(footerLines()[1]).toBe("yt-dlp Update engine");
  });

  it("opens the licence and notices from its last line", () => {
    show();
    expect(footerLines()[2]).toBe("About");
    act(() => host.querySelector<HTMLButtonElement>(".settings-footer p:last-child .link-button")!.click());
    expect(about).toHaveBeenCalledOnce();
  });
});
