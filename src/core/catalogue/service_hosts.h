#pragma once
// Host names of the outside services the catalogue reads. Tests and mirrors
// redirect them through endpoints.json; nothing else names them.

namespace sondrel::catalogue::hosts {

inline constexpr const char* kSpotifyWeb = "open.spotify.com";
inline constexpr const char* kSpotifyPartnerApi = "api-partner.spotify.com";
inline constexpr const char* kSpotifyCdn = "open.spotifycdn.com";
inline constexpr const char* kSpotifyShort = "spotify.link";

inline constexpr const char* kAppleMusic = "music.apple.com";
inline constexpr const char* kAppleMusicGeo = "geo.music.apple.com";
inline constexpr const char* kAppleStore = "itunes.apple.com";
inline constexpr const char* kAppleMusicEmbed = "embed.music.apple.com";
inline constexpr const char* kAppleShort = "apple.co";

// The public podcast directory (Apple's podcast search service).
inline constexpr const char* kPodcastDirectory = "itunes.apple.com";

// The video sites the source finder searches.
inline constexpr const char* kYouTubeMusic = "music.youtube.com";
inline constexpr const char* kYouTube = "www.youtube.com";
// Other names of the same site in its share and mobile links.
inline constexpr const char* kYouTubeBare = "youtube.com";
inline constexpr const char* kYouTubeMobile = "m.youtube.com";
inline constexpr const char* kYouTubeShort = "youtu.be";

// GitHub: release lookups and files of the download engine and its script runtime.
inline constexpr const char* kGitHubApi = "api.github.com";
inline constexpr const char* kGitHub = "github.com";
// The lyrics service.
inline constexpr const char* kLyrics = "lrclib.net";

}  // namespace sondrel::catalogue::hosts
