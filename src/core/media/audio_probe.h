#pragma once
// What a fetched file holds before we convert it: the codec, bit rate and
// sample rate behind an honest quality label (a 320 kbps MP3 made from a
// 128 kbps source is no better than its source), and its length, which tells
// whether the video held the track at all.

#include <cstdint>
#include <optional>
#include <string>

#include "core/media/bytes.h"

namespace sondrel::media {

struct SourceQuality {
  std::string codec;                       // FFmpeg's codec name: "aac", "opus", "mp3", …
  std::optional<std::int64_t> bitrate;     // bits per second, when the file tells
  std::optional<int> sampleRate;           // Hz
  std::optional<std::int64_t> durationMs;  // the audio's own length, when the file tells
};

// Reads the first audio stream of a file the decoder would read. Raises
// DecodeError for anything else. Blocking: call it off the app thread.
SourceQuality probeAudio(const Bytes& file);

}  // namespace sondrel::media
