// The colour theme: the settings' choice, or the platform's preference while
// that choice is "system". The resolved theme is kept in the page's own
// storage so that the next start paints it before any setting is read.

export type ThemeSetting = "system" | "light" | "dark";
export type Theme = "light" | "dark";

export const themeStorageKey = "theme";

export function resolveTheme(setting: string | null | undefined, prefersLight: boolean): Theme {
  if (setting === "light" || setting === "dark") return setting;
  return prefersLight ? "light" : "dark";
}

export interface ThemeSurroundings {
  // The platform's light-scheme preference, and a way to follow its changes.
  prefersLight(): boolean;
  onPreferenceChange(listener: () => void): void;
  paint(theme: Theme): void;
  store(theme: Theme): void;
  // The window's own theme, inside the desktop app only.
  setWindowTheme?(setting: ThemeSetting): Promise<void>;
}

export class ThemeFollower {
  private setting: ThemeSetting | null = null;

  constructor(private readonly around: ThemeSurroundings) {
    around.onPreferenceChange(() => {
      if (this.setting === "system") this.resolve();
    });
  }

  apply(setting: string | null | undefined): void {
    const known: ThemeSetting = setting === "light" || setting === "dark" ? setting : "system";
    if (known === this.setting) return;
    this.setting = known;
    this.resolve();
    // The window keeps its own look when it cannot be told; nothing to show.
    this.around.setWindowTheme?.(known).catch(() => {});
  }

  private resolve(): void {
    const theme = resolveTheme(this.setting, this.around.prefersLight());
    this.around.paint(theme);
    this.around.store(theme);
  }
}
