// Recognises a Spotify link or URI anywhere in a text, the same forms the
// core opens: spotify:<kind>:<id>, and the web player's address with an
// optional intl-xx and embed segment.

export interface SpotifyLink {
  kind: string;
  id: string;
}

// Spotify's web player, whose addresses the browse views open for cards.
export const webPlayerHost = "open.spotify.com";

export function webPlayerLink(kind: "album" | "artist", id: string): string {
  return `https://${webPlayerHost}/${kind}/${id}`;
}

const kinds = "track|album|playlist|artist|show|episode";
const uriForm = new RegExp(`spotify:(${kinds}):([A-Za-z0-9]{22})`, "i");
const webForm = new RegExp(
  `${webPlayerHost.replaceAll(".", "\\.")}/(?:intl-[a-z-]+/)?(?:embed/)?(${kinds})/([A-Za-z0-9]{22})`,
  "i",
);

export function parseSpotifyLink(text: string): SpotifyLink | null {
  const trimmed = text.trim();
  const found = uriForm.exec(trimmed) ?? webForm.exec(trimmed);
  return found ? { kind: found[1].toLowerCase(), id: found[2] } : null;
}
