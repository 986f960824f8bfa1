#pragma once
// MP3 encoding through LAME at a constant bit rate. A fresh encoder per file.

#include <cstddef>
#include <stdexcept>

#include "core/media/audio_decoder.h"

struct lame_global_struct;

namespace sondrel::media {

class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// LAME's own default (-q 3), the setting ffmpeg's libmp3lame also runs with.
inline constexpr int kLameQuality = 3;
// Samples per channel handed to LAME at a time, so its input buffer stays bounded.
inline constexpr std::size_t kMp3ChunkSamples = 294912;

class Mp3Encoder {
 public:
  Mp3Encoder();
  ~Mp3Encoder();
  Mp3Encoder(const Mp3Encoder&) = delete;
  Mp3Encoder& operator=(const Mp3Encoder&) = delete;

  // 1 or 2 channels; bitrate in kbit/s from LAME's list, kept constant.
  void configure(int sampleRate, int channels, int bitrate);
  // Planar float, one pointer per configured channel, `count` samples each;
  // appends the MP3 bytes produced so far to `out`.
  void encode(const float* const* planes, std::size_t count, Bytes& out);
  // Appends the remaining bytes, then rewrites the first frame of `out`
  // (which holds this encoder's whole stream) with the LAME info tag: length,
  // delay and padding, so players trim the encoder's silence.
  void finalize(Bytes& out);

 private:
  lame_global_struct* lame_;
  int channels_ = 0;
};

// Room for the MP3 stream of `samples` per channel, with a margin that an
// ID3 tag put in front usually fits into.
std::size_t mp3Capacity(std::size_t samples, int sampleRate, int bitrate);

// The whole file: configure, chunks of kMp3ChunkSamples, finalize.
Bytes encodeMp3(const Channels& channels, int sampleRate, int bitrate);

}  // namespace sondrel::media
