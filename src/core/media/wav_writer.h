#pragma once
// WAV files: 16-bit PCM with the tags as a LIST/INFO chunk and a whole ID3 tag.

#include "core/media/audio_decoder.h"
#include "core/media/tag_record.h"

namespace sondrel::media {

// Builds the file as the audio arrives, so only the file is held, never the
// samples as floats; the sizes in the headers are filled in at the end.
// RIFF/WAVE with the chunks `fmt `, `LIST`, `data`, `id3 ` in that order;
// `id3Tag` is the same complete tag an MP3 file gets, so cover and lyrics
// travel in it.
class WavWriter {
 public:
  // `knownFrames`, when the audio is already decoded, sizes the file once.
  WavWriter(int sampleRate, int channels, const TagRecord& tags, const Bytes& id3Tag,
            std::size_t knownFrames = 0);

  // `count` frames from one plane per channel. Raises std::invalid_argument
  // once the audio is too long for a WAV file.
  void add(const float* const* planes, std::size_t count);
  Bytes finish();

 private:
  int channels_;
  Bytes out_;
  Bytes id3Chunk_;
  std::size_t dataAt_ = 0;  // where the samples begin
};

Bytes encodeWav(const Channels& channels, int sampleRate, const TagRecord& tags,
                const Bytes& id3Tag);

}  // namespace sondrel::media
