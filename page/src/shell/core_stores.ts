// The settings and engine state as the shell follows them.

import { Versioned } from "../state/versioned";
import * as core from "./core_calls";
import type { EngineState, ShellSettings } from "./core_calls";

const defaults: ShellSettings = { sidebar: true, theme: "dark" };

export class SettingsFollower extends Versioned {
  value: ShellSettings | null = null;

  async start(): Promise<void> {
    core.onSettings((settings) => this.set(settings));
    try {
      this.set(await core.loadSettings());
    } catch {
      // Without a settings file the window still opens, with the defaults.
      if (!this.value) this.set(defaults);
    }
  }

  async save(changes: Partial<ShellSettings>): Promise<void> {
    this.set(await core.saveSettings(changes));
  }

  private set(settings: ShellSettings): void {
    this.value = { ...defaults, ...settings };
    this.publish();
  }
}

export class EngineFollower extends Versioned {
  value: EngineState | null = null;

  async start(): Promise<void> {
    core.onEngine((state) => this.set(state));
    this.set(await core.engineState());
  }

  private set(state: EngineState): void {
    this.value = state;
    this.publish();
  }
}
