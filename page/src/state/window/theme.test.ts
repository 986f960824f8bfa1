import { describe, expect, it } from "vitest";
import { resolveTheme, ThemeFollower, type Theme, type ThemeSetting } from "./theme";

describe("resolveTheme", () => {
  it.each<[string | null, boolean, Theme]>([
    ["light", false, "light"],
    ["dark", true, "dark"],
    ["system", true, "light"],
    ["system", false, "dark"],
    [null, true, "light"],
    ["purple", false, "dark"],
  ])("%s with a light preference %s is %s", (setting, prefersLight, theme) =>
    expect(resolveTheme(setting, prefersLight)).toBe(theme),
  );
});

function setUp(prefersLight: boolean, windowTheme?: (setting: ThemeSetting) => Promise<void>) {
  const painted: Theme[] = [];
  const stored: Theme[] = [];
  const windowThemes: ThemeSetting[] = [];
  let preferenceChanged = () => {};
  const follower = new ThemeFollower({
    prefersLight: () => prefersLight,
    onPreferenceChange: (listener) => (preferenceChanged = listener),
    paint: (theme) => painted.push(theme),
    store: (theme) => stored.push(theme),
    setWindowTheme: async (setting) => {
      windowThemes.push(setting);
      return windowTheme?.(setting);
    },
  });
  const platform = (light: boolean) => {
    prefersLight = light;
    preferenceChanged();
  };
  return { follower, painted, stored, windowThemes, platform };
}

describe("ThemeFollower", () => {
  it("paints, stores and tells the window each new setting", () => {
    const { follower, painted, stored, windowThemes } = setUp(true);
    follower.apply("dark");
    follower.apply("dark");
    follower.apply("system");
    expect(painted).toEqual(["dark", "light"]);
    expect(stored).toEqual(["dark", "light"]);
    expect(windowThemes).toEqual(["dark", "system"]);
  });

  it("follows the platform's preference live only while the setting is system", () => {
    const { follower, painted, platform } = setUp(false);
    follower.apply("system");
    platform(true);
    platform(false);
    follower.apply("light");
    platform(true);
    platform(false);
    expect(painted).toEqual(["dark", "light", "dark", "light"]);
  });

  it("ignores a window that cannot take a theme", async () => {
    const { follower, painted } = setUp(false, () => Promise.reject(new Error("headless")));
    follower.apply("light");
    await new Promise((resolve) => setTimeout(resolve));
    expect(painted).toEqual(["light"]);
  });
});
