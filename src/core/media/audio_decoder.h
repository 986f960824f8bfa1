#pragma once
// Decodes a whole compressed audio file held in memory (AAC in MP4, Opus in
// WebM, MP3 and whatever else FFmpeg reads) into planar float PCM.

#include <cstddef>
#include <functional>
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
// the container states are trimmed. Only the audio containers we download
// are read (MP4, Matroska/WebM, Ogg, MP3, FLAC, WAV), never a playlist or
// anything else that names other files. Raises DecodeError for a sample rate
// outside kLowestInputRate..kHighestInputRate and for audio far longer than
// a file of its size can hold. Blocking: call it off the app thread.
DecodedAudio decodeAudio(const Bytes& file, int keepChannels = 2, int sampleRate = kDecodeRate);

// Receives the decoded audio in order: the kept channels, all of one length.
// `expect`, when set, runs first with the length per channel that the
// container states, so outputs can be sized once; 0 when it states none or
// more than a file of its size holds (a file cannot make us reserve
// gigabytes by claiming hours). `spare`, when set, hands back a chunk the
// receiver is done with, so its storage is filled again instead of
// allocated anew (none: an empty one).
struct ChunkSink {
  std::function<void(std::size_t expectedSamples)> expect;
  std::function<void(Channels chunk)> take;
  std::function<Channels()> spare;
};

// Input sample rates outside this range are refused.
inline constexpr int kLowestInputRate = 8000;
inline constexpr int kHighestInputRate = 384000;

// decodeAudio a chunk at a time, so the whole track never sits in memory:
// every chunk but the last holds `chunkSamples` samples per channel. Answers
// how many channels the file has.
int decodeAudioChunks(const Bytes& file, std::size_t chunkSamples, const ChunkSink& sink,
                      int keepChannels = 2, int sampleRate = kDecodeRate);

}  // namespace sondrel::media
