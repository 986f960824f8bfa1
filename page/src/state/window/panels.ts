// What covers part of the window: the settings drawer and the now-playing view.

import { Versioned } from "../../changes/versioned";

export class Panels extends Versioned {
  drawerOpen = false;
  nowPlayingOpen = false;

  setDrawer(open: boolean): void {
    if (open === this.drawerOpen) return;
    this.drawerOpen = open;
    this.publish();
  }

  toggleDrawer(): void {
    this.setDrawer(!this.drawerOpen);
  }

  setNowPlaying(open: boolean): void {
    if (open === this.nowPlayingOpen) return;
    this.nowPlayingOpen = open;
    this.publish();
  }

  closeAll(): void {
    this.setNowPlaying(false);
    this.setDrawer(false);
  }
}
