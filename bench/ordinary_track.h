#pragma once
// A track record of ordinary size for the queue benchmarks: every field a
// catalogue answer fills, so saved and sent records weigh what real ones do.

#include <string>

#include "core/catalogue/records.h"

namespace sondrel::bench {

inline catalogue::Track ordinaryTrack(int n) {
  catalogue::Track track;
  track.id = "3n3Ppam7vgaVa1iaRUc9L" + std::to_string(n);
  track.title = "A song title of ordinary length " + std::to_string(n);
  track.artists = {{"First Artist", "0TnOYISbd1XYRBk9myaseg"}, {"Second Artist", std::nullopt}};
  track.album = "An album title";
  track.albumId = "2noRn2Aes5aoNVsU6iWThc";
  track.durationMs = 215'000;
  track.cover = "https://i.scdn.co/image/ab67616d0000b273" + std::to_string(n);
  track.thumbnail = "https://i.scdn.co/image/ab67616d00001e02" + std::to_string(n);
  track.trackNumber = n % 12 + 1;
  track.tracksCount = 12;
  track.date = "2020-01-31";
  track.year = 2020;
  return track;
}

}  // namespace sondrel::bench
