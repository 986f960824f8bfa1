// Which view fills each place of the window. A view plugs in here with one
// import and one line.

import type { ComponentType } from "preact";
import { player } from "../state/playback/page_player";
import { NowPlaying as NowPlayingView } from "../views/nowplaying/now_playing";
import { PlayerBar as PlayerBarView } from "../views/nowplaying/player_bar";
import { SettingsDrawer as SettingsPanel } from "../views/settings/settings_drawer";
import type { UpdateSource } from "../views/settings/settings_drawer_view";
import { EngineSetup as EngineSetupScreen } from "../views/setup/engine_setup";
import { UpdateNote as UpdateNoteView, updates as appUpdates } from "../views/update/updates";
import { PageView as BrowseView } from "../views/browse/page_view";
import type { PageViewProps } from "../views/browse/page_view_props";
import { BatchView as BatchPage, HistoryList as History } from "../views/downloads/downloads";
import { About } from "../views/about/about";

// The player as the shell's Space key sees it.
export interface Playback {
  hasCurrentEntry(): boolean;
  toggle(): void;
}

// View area
export const PageView: ComponentType<PageViewProps> = BrowseView;
export const BatchView: ComponentType<{ batchId: string }> = BatchPage;
export const AboutView: ComponentType = About;

// Sidebar: the history list fills the middle; the update note sits above the
// engine notes in the bottom block.
export const HistoryList: ComponentType = History;
export const UpdateNote: ComponentType = UpdateNoteView;

// Main column, under the view area.
export const PlayerBar: ComponentType = PlayerBarView;

// The application's update state, which the drawer's footer shows.
export const updates: UpdateSource = appUpdates;

// The drawer's content; the shell draws the panel, its backdrop and slide.
export const SettingsDrawer: ComponentType<{ onClose: () => void }> = ({ onClose }) => (
  <SettingsPanel onClose={onClose} updates={updates} />
);

// Overlays over the whole window.
export const NowPlaying: ComponentType<{ onClose: () => void }> = NowPlayingView;
export const EngineSetup: ComponentType = EngineSetupScreen;

export const playback: Playback = {
  hasCurrentEntry: () => player.current !== undefined,
  toggle: () => player.toggle(),
};

// Arms the application's update checks at start.
export function startUpdateChecks(): void {
  appUpdates.startUpdateChecks();
}
