import { describe, expect, it } from "vitest";
import { errorText, type ErrorText } from "./error_text";

describe("errorText", () => {
  it.each<[string, ErrorText]>([
    ["Spotify answered HTTP 404.", { headline: "Spotify is not answering right now.", details: "HTTP 404" }],
    [
      "Could not reach api-partner.spotify.com (Couldn't connect to server).",
      { headline: "Couldn’t reach Spotify. Check your connection.", details: "api-partner.spotify.com: Couldn’t connect to server" },
    ],
    [
      "Could not reach music.apple.com (Timeout was reached)",
      { headline: "Couldn’t connect. Check your connection.", details: "music.apple.com: Timeout was reached" },
    ],
    ["choose_folder needs the desktop app", { headline: "That needs the desktop app.", details: null }],
    [
      "Could not search YouTube: HTTP 404 for music.youtube.com",
      { headline: "Could not search YouTube.", details: "HTTP 404 for music.youtube.com" },
    ],
    [
      "Couldn’t fetch the script runtime: HTTP 404 for api.github.com",
      { headline: "Couldn’t fetch the script runtime.", details: "HTTP 404 for api.github.com" },
    ],
    [
      "Couldn’t download the engine: Could not reach github.com (Couldn't resolve host name)",
      { headline: "Couldn’t download the engine: Couldn’t connect. Check your connection.", details: "github.com: Couldn’t resolve host name" },
    ],
    // Plain messages stay as they are.
    ["No such album on Spotify.", { headline: "No such album on Spotify.", details: null }],
    ["Couldn’t open the folder: Permission denied", { headline: "Couldn’t open the folder: Permission denied", details: null }],
    ["No match on YouTube Music or YouTube.", { headline: "No match on YouTube Music or YouTube.", details: null }],
  ])("%s", (message, expected) => {
    expect(errorText(message)).toEqual(expected);
  });
});
