#pragma once
// Decodes a whole compressed audio file held in memory (AAC in MP4, Opus in
// WebM, MP3 and whatever else FFmpeg reads) into planar float PCM.

#include <stdexcept>
#include <vector>

#include "core/media/bytes.h"

namespace sondrel::media {

// Planar float samples, one array per channel, all of equal length.
using Channels = std::vector<std::vector<float>>;

struct DecodedAudio {
  Channels channels;       // the file's first channels, at most as many as asked for
  int sampleRate = 0;      // samples per second of `channels`
  int sourceChannels = 0;  // how many channels the file has
};

// The decoder rejected the file; the message is meant for the user.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kDecodeRate = 44100;

// Resamples to `sampleRate` and keeps the first `keepChannels` channels as
// they are (no down-mix), so mono stays mono. Encoder delay and padding that
// the container states are trimmed. Blocking: call it off the app thread.
DecodedAudio decodeAudio(const Bytes& file, int keepChannels = 2, int sampleRate = kDecodeRate);

}  // namespace sondrel::media
