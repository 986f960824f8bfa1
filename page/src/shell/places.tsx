// What fills each place of the window. A view plugs in here with one import
// and one line; a place holding null stays empty (the drawer and overlays
// then do not open at all).

import type { ComponentType } from "preact";
import type { BatchTrack, Placement } from "../state/download_action";
import type { ShownPage } from "../state/navigation";
import type { ToastAction } from "../state/toasts";
import { player } from "../state/the_player";
import { NowPlaying as NowPlayingView } from "../views/nowplaying/now_playing";
import { PlayerBar as PlayerBarView } from "../views/nowplaying/player_bar";
import { SettingsDrawer as SettingsPanel } from "../views/settings/settings_drawer";
import type { UpdateSource } from "../views/settings/settings_drawer_view";
import { EngineSetup as EngineSetupScreen } from "../views/setup/engine_setup";
import { UpdateNote as UpdateNoteView, updates as appUpdates } from "../views/update/updates";
import { PageView as BrowseView } from "../views/browse/page_view";
import { BatchView as BatchPage, HistoryList as History } from "../views/downloads/downloads";
import { About } from "../views/about/about";

// The "page" view: what openLink returned, with the shell's actions.
export interface PageViewProps {
  page: ShownPage;
  open: (text: string) => Promise<void>;
  download: (page: ShownPage, tracks: BatchTrack[], placement?: Placement[]) => Promise<void>;
  toast: (message: string, action?: ToastAction) => void;
}

// The player as the shell's Space key sees it.
export interface Playback {
  hasCurrentEntry(): boolean;
  toggle(): void;
}

// View area
export const PageView: ComponentType<PageViewProps> = BrowseView;
export const BatchView: ComponentType<{ batchId: string }> | null = BatchPage;
export const AboutView: ComponentType | null = About;

// Sidebar: the history list fills the middle; the update note sits above the
// engine notes in the bottom block.
export const HistoryList: ComponentType | null = History;
export const UpdateNote: ComponentType | null = UpdateNoteView;

// Main column, under the view area.
export const PlayerBar: ComponentType | null = PlayerBarView;

// The application's update state, which the drawer's footer shows.
export const updates: UpdateSource | null = appUpdates;

// The drawer's content; the shell draws the panel, its backdrop and slide.
export const SettingsDrawer: ComponentType<{ onClose: () => void }> | null = ({ onClose }) => (
  <SettingsPanel onClose={onClose} updates={updates} />
);

// Overlays over the whole window.
export const NowPlaying: ComponentType<{ onClose: () => void }> | null = NowPlayingView;
export const EngineSetup: ComponentType | null = EngineSetupScreen;

export const playback: Playback = {
  hasCurrentEntry: () => player.current !== undefined,
  toggle: () => player.toggle(),
};

// Arms the application's update checks at start.
export function startUpdateChecks(): void {
  appUpdates.startUpdateChecks();
}
