// The settings drawer's content: header, one row per setting and the
// footer with the app's and the engine's versions and the About link. Every
// control writes through the settings store and then shows what the store
// holds.

import type { Settings } from "../../api/records";
import { useEffect } from "preact/hooks";
import { CookiesPicker, cookiesNote } from "../../components/cookies_picker";
import { Dropdown, type DropdownOption } from "../../components/dropdown";
import { FormatPicker } from "../../components/format_picker";
import { IconButton } from "../../components/icon_button";
import { ToggleSwitch } from "../../components/toggle_switch";
import { useStore } from "../../changes/use_follow";
import { uiText } from "../../strings";
import type { EngineState } from "../../api/records";
import { engineButton } from "../../state/app/engine_setup";
import { folderLabel, type AppVersion, type SaveFolder } from "../../state/app/settings_drawer";
import { footerUpdate, type UpdateState } from "../../state/app/update";
import "./settings_drawer.css";

// The settings the drawer shows, each with a value.
export type DrawerSettings = Required<
  Pick<
    Settings,
    "downloadDir" | "format" | "concurrency" | "lyrics" | "playlistFiles" | "cookiesFrom" | "removedTracks" | "theme"
  >
>;

interface Followed<T> {
  value: T | null;
  subscribe(listener: () => void): () => void;
  getVersion(): number;
}

export interface UpdateSource {
  state: UpdateState;
  subscribe(listener: () => void): () => void;
  getVersion(): number;
  checkForUpdate(): Promise<void>;
}

export interface SettingsDrawerViewProps {
  onClose: () => void;
  settings: Followed<DrawerSettings>;
  change: (patch: Partial<DrawerSettings>) => void;
  folder: SaveFolder;
  version: AppVersion;
  engine: Followed<EngineState>;
  updateEngine: () => void;
  // Absent until the app can update itself.
  updates: UpdateSource | null;
  // Opens the licence and third-party notices.
  about: () => void;
}

const concurrencyOptions: DropdownOption<number>[] = [1, 2, 3, 4, 5, 6, 7, 8].map((n) => ({
  value: n,
  label: String(n),
}));

const removedOptions = (): DropdownOption<DrawerSettings["removedTracks"]>[] => [
  { value: "keep", label: uiText("removedKeep") },
  { value: "move", label: uiText("removedMove") },
];

const themeOptions = (): DropdownOption<DrawerSettings["theme"]>[] =>
  (["system", "light", "dark"] as const).map((value) => ({ value, label: uiText(value) }));

function Row({ label, note, children }: { label: string; note?: string | null; children: preact.ComponentChildren }) {
  return (
    <div class={note ? "settings-row noted" : "settings-row"}>
      <span class="settings-label">{label}</span>
      <div class="settings-control">{children}</div>
      {note && <p class="settings-note">{note}</p>}
    </div>
  );
}

export function SettingsDrawerView(props: SettingsDrawerViewProps) {
  const { settings, change, folder, version } = props;
  useStore(settings);
  // Asked each time the drawer opens.
  useEffect(() => void version.refresh(), [version]);
  const current = settings.value;
  if (!current) return null;
  return (
    <div class="settings-drawer">
      <header class="settings-header">
        <h2>{uiText("settings")}</h2>
        <IconButton icon="close" label={uiText("close")} onClick={props.onClose} />
      </header>
      <div class="settings-rows">
        <Row label={uiText("saveTo")}>
          <button
            type="button"
            class="settings-folder"
            data-tip={current.downloadDir}
            onClick={() => void folder.open()}
          >
            {folderLabel(current.downloadDir)}
          </button>
          <button type="button" class="settings-button" onClick={() => void folder.change()}>
            {uiText("change")}
          </button>
        </Row>
        <Row label={uiText("format")}>
          <FormatPicker value={current.format} onChange={(format) => change({ format })} />
        </Row>
        <Row label={uiText("concurrency")}>
          <Dropdown
            label={uiText("concurrency")}
            value={current.concurrency}
            options={concurrencyOptions}
            onChange={(concurrency) => change({ concurrency })}
            align="end"
          />
        </Row>
        <Row label={uiText("lyrics")}>
          <ToggleSwitch label={uiText("lyrics")} on={current.lyrics} onChange={(lyrics) => change({ lyrics })} />
        </Row>
        <Row label={uiText("playlistFiles")}>
          <ToggleSwitch
            label={uiText("playlistFiles")}
            on={current.playlistFiles}
            onChange={(playlistFiles) => change({ playlistFiles })}
          />
        </Row>
        <Row label={uiText("cookiesFrom")} note={cookiesNote(current.cookiesFrom)}>
          <CookiesPicker value={current.cookiesFrom} onChange={(cookiesFrom) => change({ cookiesFrom })} />
        </Row>
        <Row label={uiText("removedTracks")}>
          <Dropdown
            label={uiText("removedTracks")}
            value={current.removedTracks}
            options={removedOptions()}
            onChange={(removedTracks) => change({ removedTracks })}
            align="end"
          />
        </Row>
        <Row label={uiText("theme")}>
          <Dropdown
            label={uiText("theme")}
            value={current.theme}
            options={themeOptions()}
            onChange={(theme) => change({ theme })}
            align="end"
          />
        </Row>
      </div>
      <footer class="settings-footer mono">
        <AppLine version={version} updates={props.updates} />
        <EngineLine engine={props.engine} updateEngine={props.updateEngine} />
        <p>
          <button type="button" class="link-button" onClick={props.about}>
            {uiText("about")}
          </button>
        </p>
      </footer>
    </div>
  );
}

function AppLine({ version, updates }: { version: AppVersion; updates: UpdateSource | null }) {
  useStore(version);
  return (
    <p>
      {`Sondrel ${version.text} `}
      {updates && <UpdatePart updates={updates} />}
    </p>
  );
}

function UpdatePart({ updates }: { updates: UpdateSource }) {
  useStore(updates);
  const shown = footerUpdate(updates.state);
  if (shown.kind === "note") return <span>{uiText(shown.key, { version: shown.version })}</span>;
  return (
    <button
      type="button"
      class="link-button"
      disabled={!shown.enabled}
      onClick={() => void updates.checkForUpdate()}
    >
      {uiText(shown.key)}
    </button>
  );
}

function EngineLine({ engine, updateEngine }: { engine: Followed<EngineState>; updateEngine: () => void }) {
  useStore(engine);
  const button = engineButton(engine.value);
  const version = engine.value?.version;
  return (
    <p>
      {version ? `yt-dlp ${version} ` : "yt-dlp "}
      <button type="button" class="link-button" disabled={!button.enabled} onClick={updateEngine}>
        {button.text}
      </button>
    </p>
  );
}
