// "Night Drive" by "Old Band": an Apple Music album page with three
// one-second songs, as the album link's page answers.

export const albumUrl = "https://music.apple.com/us/album/night-drive/77";
// The path the core asks for that page.
export const albumPath = "/us/album/77";
export const albumTitle = "Night Drive";
export const artist = "Old Band";
export const titles = ["First", "Second", "Third"];

export function albumPage() {
  const tracks = titles.map((name, i) => ({
    name,
    url: `https://music.apple.com/us/album/night-drive/77?i=${80 + i}`,
    duration: "PT1S",
  }));
  const album = {
    "@type": "MusicAlbum",
    name: albumTitle,
    url: albumUrl,
    datePublished: "1999-05-01",
    byArtist: { name: artist },
    tracks,
  };
  return `<html><script type="application/ld+json">${JSON.stringify({ "@graph": [album] })}</script></html>`;
}
