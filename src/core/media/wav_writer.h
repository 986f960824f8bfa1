#pragma once
// WAV files: 16-bit PCM with the tags as a LIST/INFO chunk and a whole ID3 tag.

#include "core/media/audio_decoder.h"
#include "core/media/tag_record.h"

namespace sondrel::media {

// RIFF/WAVE with the chunks `fmt `, `LIST`, `data`, `id3 ` in that order;
// `id3Tag` is the same complete tag an MP3 file gets, so cover and lyrics
// travel in it.
Bytes encodeWav(const Channels& channels, int sampleRate, const TagRecord& tags,
                const Bytes& id3Tag);

}  // namespace sondrel::media
