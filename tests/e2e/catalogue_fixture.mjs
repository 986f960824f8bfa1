// A made-up catalogue served the way Spotify, the podcast directory, the
// video sites and the lyrics service answer, for the browse views' tests:
// a 250-track album, an artist with a discography, a short playlist, a
// search with one artist and a podcast of 60 episodes. Lists are built from
// rules rather than stored, so that a long album costs no fixture file.
// Images are data addresses: the page may show them and nothing leaves the
// machine.

import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const fixtures = join(dirname(fileURLToPath(import.meta.url)), "..", "fixtures");
const stored = (path) => JSON.parse(readFileSync(join(fixtures, path), "utf8"));

// Spotify ids are 22 letters and digits; these read as what they stand for.
const spotifyId = (stem, n = 0) => `${stem}${String(n).padStart(22 - stem.length, "0")}`;

export const ids = {
  longAlbum: spotifyId("LongAlbum"),
  // The same 250 tracks, all in the first slice.
  wholeAlbum: spotifyId("WholeAlbum"),
  shortAlbum: "2noRn2Aes5aoNVsU6iWThc",
  playlist: "37i9dQZF1DXcBWIGoYBM5M",
  artist: spotifyId("Artist"),
  episode: spotifyId("Episode"),
  tokenProbe: "4uLU6hMCjMI75M1A2tKUQC",
  track: (stem, n) => spotifyId(stem, n),
};
export const link = (kind, id) => `https://open.spotify.com/${kind}/${id}`;
export const spotifyImages = "https://i.scdn.co/image/";

// A square picture in a colour of its own, as a data address; `ring` marks
// it as a cover.
export function picture(hue, { ring = true } = {}) {
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">` +
    `<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">` +
    `<stop offset="0" stop-color="hsl(${hue},70%,62%)"/><stop offset="1" stop-color="hsl(${(hue + 50) % 360},65%,32%)"/>` +
    `</linearGradient></defs><rect width="64" height="64" fill="url(#g)"/>` +
    (ring ? `<circle cx="32" cy="32" r="13" fill="none" stroke="rgba(255,255,255,0.55)" stroke-width="3"/>` : "") +
    `</svg>`;
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}

const words = ["Night", "Harbour", "Glass", "Amber", "River", "Static", "Velvet", "Morning", "Paper", "Neon", "Quiet", "Summer"];
const songTitle = (n) => `${words[n % words.length]} ${words[(n * 5 + 3) % words.length]} ${n}`;

function artistItems(names) {
  return { items: names.map((name, i) => ({ uri: `spotify:artist:${spotifyId("Singer", i)}`, profile: { name } })) };
}

// An album's tracks: `count` of them, numbered from 1, titled from `first` on.
function albumTracks(stem, count, { artist = "Ada Lane", first = 1 } = {}) {
  return Array.from({ length: count }, (_, i) => ({
    track: {
      uri: `spotify:track:${spotifyId(stem, i + 1)}`,
      name: songTitle(first + i),
      trackNumber: i + 1,
      discNumber: 1,
      duration: { totalMilliseconds: 150000 + ((i * 7919) % 120000) },
      playcount: String(1000 + ((i * 104729) % 9000000)),
      contentRating: { label: i % 9 === 4 ? "EXPLICIT" : "NONE" },
      artists: artistItems([artist]),
    },
  }));
}

function albumEmbed(id, { title, artist, year, hue, tracks, images = [{ url: picture(hue), maxWidth: 640, maxHeight: 640 }] }) {
  return {
    type: "album",
    name: title,
    title,
    uri: `spotify:album:${id}`,
    subtitle: artist,
    releaseDate: { isoString: `${year}-04-12T00:00:00Z` },
    visualIdentity: {
      backgroundBase: { alpha: 255, red: 60 + (hue % 80), green: 40, blue: 90 },
      image: images,
    },
    trackList: tracks.slice(0, 100).map(({ track }) => ({
      uri: track.uri,
      title: track.name,
      subtitle: artist,
      duration: track.duration.totalMilliseconds,
    })),
  };
}

// The artist's releases, newest first as Spotify lists them, with a single
// that repeats the newest album's first song.
const releases = [
  { stem: "RelAlbumNew", name: "Harbour Lights", type: "ALBUM", year: 2023, count: 4 },
  { stem: "RelSingle", name: "Harbour Lights (Single)", type: "SINGLE", year: 2022, count: 1, repeats: "RelAlbumNew" },
  { stem: "RelEp", name: "Small Hours", type: "EP", year: 2021, count: 3 },
  { stem: "RelAlbumOld", name: "First Steps", type: "ALBUM", year: 2019, count: 5 },
  { stem: "RelBest", name: "The Collection", type: "COMPILATION", year: 2020, count: 2 },
].map((release, i) => ({ ...release, id: spotifyId(release.stem), hue: 30 + i * 60 }));

function releaseTracks(release) {
  if (!release.repeats) return albumTracks(release.stem, release.count, { first: 100 * (releases.indexOf(release) + 1) });
  const repeated = releases.find((other) => other.stem === release.repeats);
  const [first] = releaseTracks(repeated);
  return [{ track: { ...first.track, uri: `spotify:track:${spotifyId(release.stem, 1)}` } }];
}

// What the video-site search needs to match the long album's track n.
export function longAlbumSong(n) {
  const { track } = albumTracks("LongTrack", n)[n - 1];
  const seconds = Math.round(track.duration.totalMilliseconds / 1000);
  return {
    title: track.name,
    artist: "Ada Lane",
    album: "A Very Long Record Indeed",
    length: `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`,
  };
}

export const artistShape = {
  name: "Ada Lane",
  topTracks: 8,
  releases: releases.map(({ id, name, type, year, count, repeats }) => ({ id, name, type, year, count, repeats: !!repeats })),
};

function albumSlice(id, offset, limit) {
  if (id === ids.shortAlbum) return stored("spotify/album_tracks.json");
  const long = id === ids.longAlbum || id === ids.wholeAlbum;
  const release = releases.find((each) => each.id === id);
  const all = long ? albumTracks("LongTrack", 250) : release ? releaseTracks(release) : null;
  if (!all) return null;
  const size = id === ids.wholeAlbum ? all.length : limit;
  return { data: { albumUnion: { tracksV2: { totalCount: all.length, items: all.slice(offset, offset + size) } } } };
}

function artistOverview() {
  const top = Array.from({ length: artistShape.topTracks }, (_, i) => {
    const release = releases[i % releases.length];
    return {
      track: {
        id: spotifyId("TopTrack", i + 1),
        uri: `spotify:track:${spotifyId("TopTrack", i + 1)}`,
        name: songTitle(i + 40),
        discNumber: 1,
        playcount: String(900000 - i * 70000),
        duration: { totalMilliseconds: 180000 + i * 9000 },
        contentRating: { label: "NONE" },
        artists: artistItems(["Ada Lane"]),
        albumOfTrack: {
          uri: `spotify:album:${release.id}`,
          name: release.name,
          coverArt: { sources: [{ url: picture(release.hue), width: 300 }] },
        },
      },
    };
  });
  return {
    data: {
      artistUnion: {
        profile: { name: artistShape.name, verified: true },
        headerImage: { data: { sources: [{ url: picture(200, { ring: false }), maxWidth: 1280 }], extractedColors: { colorRaw: { hex: "#3A5A8C" } } } },
        visuals: { avatarImage: { sources: [{ url: picture(210), width: 640 }] } },
        stats: { monthlyListeners: 1234567 },
        discography: { topTracks: { items: top } },
      },
    },
  };
}

function discographySlice(offset, limit) {
  const items = releases.slice(offset, offset + limit).map((release) => ({
    releases: {
      items: [
        {
          id: release.id,
          name: release.name,
          type: release.type,
          date: { year: release.year },
          coverArt: { sources: [{ url: picture(release.hue), width: 300 }] },
          tracks: { totalCount: release.count },
        },
      ],
    },
  }));
  return { data: { artistUnion: { discography: { all: { totalCount: releases.length, items } } } } };
}

function searchAnswer() {
  const answer = stored("spotify/search.json");
  const search = answer.data.searchV2;
  // Keep only the one artist with a name; the others would be dropped anyway.
  search.artists.items = search.artists.items.slice(0, 1);
  search.artists.items[0].data.visuals.avatarImage.sources = [{ url: picture(280), width: 640 }];
  for (const entry of search.tracksV2.items) {
    const album = entry.item.data.albumOfTrack;
    if (album?.coverArt) album.coverArt.sources = [{ url: picture(160), width: 300 }];
  }
  for (const entry of search.albumsV2.items) {
    if (entry.data.coverArt) entry.data.coverArt.sources = [{ url: picture(100), width: 640 }];
  }
  return answer;
}

export const podcastShape = { episodes: 60, requestedIndex: 17 };
const episodeTitle = (n) => `Episode ${n}: ${songTitle(n)}`;

function feed(base) {
  const items = Array.from({ length: podcastShape.episodes }, (_, i) => {
    const n = podcastShape.episodes - i;
    return (
      `<item><title>${episodeTitle(n)}</title>` +
      `<pubDate>Tue, 05 Mar 2024 23:30:00 -0500</pubDate><itunes:duration>${30 + (n % 20)}:00</itunes:duration>` +
      `<enclosure url="${base}/episodes/${n}.mp3" type="audio/mpeg"/></item>`
    );
  });
  return (
    `<?xml version="1.0" encoding="UTF-8"?><rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd">` +
    `<channel><title>Night Desk</title>${items.join("")}</channel></rss>`
  );
}

function requestedEpisodeNumber() {
  return podcastShape.episodes - podcastShape.requestedIndex;
}

function embeds() {
  const short = stored("spotify/album_embed.json");
  const pages = {
    [`/embed/track/${ids.tokenProbe}`]: stored("spotify/track_embed.json"),
    [`/embed/album/${ids.shortAlbum}`]: short,
    [`/embed/playlist/${ids.playlist}`]: stored("spotify/playlist_embed.json"),
    [`/embed/album/${ids.longAlbum}`]: wrap(
      albumEmbed(ids.longAlbum, { title: "A Very Long Record Indeed", artist: "Ada Lane", year: 2021, hue: 250, tracks: albumTracks("LongTrack", 250) }),
    ),
    // Its cover is on Spotify's image host, as real covers are, for a caller
    // that serves such addresses itself.
    [`/embed/album/${ids.wholeAlbum}`]: wrap(
      albumEmbed(ids.wholeAlbum, {
        title: "The Whole Record",
        artist: "Ada Lane",
        year: 2021,
        hue: 290,
        tracks: albumTracks("LongTrack", 250),
        images: [
          { url: `${spotifyImages}ab67616d00001e02whole`, maxWidth: 300 },
          { url: `${spotifyImages}ab67616d0000b273whole`, maxWidth: 640 },
        ],
      }),
    ),
    [`/embed/episode/${ids.episode}`]: wrap({
      type: "episode",
      uri: `spotify:episode:${ids.episode}`,
      name: episodeTitle(requestedEpisodeNumber()),
      title: episodeTitle(requestedEpisodeNumber()),
      subtitle: "Night Desk",
      duration: (30 + (requestedEpisodeNumber() % 20)) * 60000,
    }),
  };
  for (const release of releases)
    pages[`/embed/album/${release.id}`] = wrap(albumEmbed(release.id, { ...release, title: release.name, artist: "Ada Lane", tracks: releaseTracks(release) }));
  return pages;
}

function wrap(entity) {
  return {
    props: {
      pageProps: {
        state: {
          data: { entity },
          settings: { session: { accessToken: "token-one", accessTokenExpirationTimestampMs: 4102444800000 } },
        },
      },
    },
  };
}

function embedHtml(document) {
  return `<!DOCTYPE html><html><body><script id="__NEXT_DATA__" type="application/json">${JSON.stringify(document)}</script></body></html>`;
}

// Everything the core may ask while these tests run, on one loopback server.
// `musicSearch(query)` answers the video-site search (none by default, so that
// queued items end quickly); `delay(path, operation)` holds an answer back
// that many milliseconds.
export async function startCatalogue({ musicSearch = () => null, delay = () => 0 } = {}) {
  const pages = embeds();
  const requests = [];
  let base = "";
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    let body = "";
    for await (const chunk of request) body += chunk;
    requests.push({ method: request.method, path: url.pathname, query: url.searchParams, body });
    const wait = delay(url.pathname, url.searchParams.get("operationName"));
    if (wait) await new Promise((resolve) => setTimeout(resolve, wait));
    const send = (status, type, text) => {
      response.writeHead(status, { "content-type": type });
      response.end(text);
    };
    const json = (value) => (value ? send(200, "application/json", JSON.stringify(value)) : send(404, "text/plain", "no fixture"));
    if (pages[url.pathname]) return send(200, "text/html", embedHtml(pages[url.pathname]));
    if (url.pathname === "/pathfinder/v1/query") {
      const variables = JSON.parse(url.searchParams.get("variables") ?? "{}");
      const id = String(variables.uri ?? "").split(":")[2];
      switch (url.searchParams.get("operationName")) {
        case "queryAlbumTracks":
          return json(albumSlice(id, variables.offset ?? 0, variables.limit ?? 100));
        case "fetchPlaylistContents":
          return json(stored("spotify/playlist_contents.json"));
        case "queryArtistOverview":
          return json(id === ids.artist && artistOverview());
        case "queryArtistDiscographyAll":
          return json(id === ids.artist && discographySlice(variables.offset ?? 0, variables.limit ?? 30));
        case "searchDesktop":
          return json(searchAnswer());
      }
      return json(null);
    }
    if (url.pathname === "/search" && url.searchParams.get("media") === "podcast")
      return json({
        resultCount: 1,
        results: [
          {
            collectionId: 4242,
            collectionName: "Night Desk",
            artistName: "Night Desk Radio",
            feedUrl: `${base}/feeds/night-desk.xml`,
            artworkUrl600: picture(320),
          },
        ],
      });
    if (url.pathname === "/feeds/night-desk.xml") return send(200, "application/rss+xml", feed("https://episodes.test"));
    if (url.pathname === "/youtubei/v1/search") return json(musicSearch(JSON.parse(body || "{}").query ?? ""));
    return json(null);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  const hosts = Object.fromEntries(
    [
      "open.spotify.com",
      "api-partner.spotify.com",
      "open.spotifycdn.com",
      "itunes.apple.com",
      "episodes.test",
      "music.youtube.com",
      "www.youtube.com",
      "lrclib.net",
    ].map((host) => [host, base]),
  );
  return { base, hosts, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

// A YouTube Music answer listing one song per given track, each a match.
export function musicAnswer(songs) {
  const column = (runs) => ({ musicResponsiveListItemFlexColumnRenderer: { text: { runs } } });
  const artistRun = (name) => ({
    text: name,
    navigationEndpoint: {
      browseEndpoint: {
        browseEndpointContextSupportedConfigs: { browseEndpointContextMusicConfig: { pageType: "MUSIC_PAGE_TYPE_ARTIST" } },
      },
    },
  });
  const contents = songs.map((song, i) => ({
    musicResponsiveListItemRenderer: {
      playlistItemData: { videoId: `vid${String(i).padStart(8, "0")}` },
      flexColumns: [
        column([{ text: song.title }]),
        column([artistRun(song.artist), { text: " • " }, { text: song.album }, { text: " • " }, { text: song.length }]),
      ],
    },
  }));
  return {
    contents: {
      tabbedSearchResultsRenderer: {
        tabs: [{ tabRenderer: { content: { sectionListRenderer: { contents: [{ musicShelfRenderer: { contents } }] } } } }],
      },
    },
  };
}
