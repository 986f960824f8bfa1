// A failure's text as the user reads it: a plain headline, and apart from it
// the technical part (status codes, host names, the network library's own
// words) for a details line or the log. Command names never show at all.

import { uiText } from "../../strings";

export interface ErrorText {
  headline: string;
  details: string | null;
}

// Other libraries' messages come with straight apostrophes.
const typographic = (text: string) => text.replace(/'/g, "’");

type Rule = (message: string) => ErrorText | null;

const rules: Rule[] = [
  // "Spotify answered HTTP 404."
  (message) => {
    const found = /^Spotify answered (HTTP \d{3})\.?$/.exec(message);
    return found && { headline: uiText("spotifyDown"), details: found[1] };
  },
  // "Could not reach api-partner.spotify.com (Couldn't connect to server)."
  (message) => {
    const found = /^Could not reach ([\w.-]+) \((.*)\)\.?$/.exec(message);
    if (!found) return null;
    const headline = uiText(/spotify/i.test(found[1]) ? "network" : "unreachable");
    return { headline, details: `${found[1]}: ${typographic(found[2])}` };
  },
  // "choose_folder needs the desktop app"
  (message) => (/^[a-z_]+ needs the desktop app$/.test(message) ? { headline: uiText("desktopOnly"), details: null } : null),
  // "Could not search YouTube: HTTP 404 for music.youtube.com"
  (message) => {
    const found = /^(.*?\S)(?::| —) (HTTP \d{3}\b.*)$/.exec(message);
    return found && { headline: `${found[1]}.`, details: found[2] };
  },
];

export function errorText(message: string): ErrorText {
  for (const rule of rules) {
    const split = rule(message);
    if (split) return split;
  }
  // A wrapper around a failure of its own: "Couldn’t download the engine: …".
  const wrapped = /^([^:]+): (.+)$/.exec(message);
  if (wrapped) {
    const inner = errorText(wrapped[2]);
    if (inner.details !== null || inner.headline !== wrapped[2])
      return { headline: `${wrapped[1]}: ${inner.headline}`, details: inner.details };
  }
  return { headline: message, details: null };
}
