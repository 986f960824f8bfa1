#pragma once
// A complete FLAC file in memory: 16-bit samples, blocks of 4096, fixed
// predictors, STREAMINFO, the tags as VORBIS_COMMENT and the cover as PICTURE.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/media/bit_writer.h"
#include "core/media/flac_frame.h"
#include "core/media/flac_md5.h"
#include "core/media/tag_record.h"

namespace sondrel::media {

// Encodes the audio as it arrives, a block at a time, so that only the file
// being built is held; the sample count and MD5 in STREAMINFO are filled in
// at the end.
class FlacEncoder {
 public:
  // 1 or 2 channels; raises std::invalid_argument for any other count.
  // `expectedSamples` (per channel, 0 when unknown) sizes the output once.
  FlacEncoder(int sampleRate, int channels, const TagRecord& tags, std::size_t expectedSamples = 0);

  // `count` samples of each channel, nominally -1..1, converted with toInt16.
  void add(const float* const* planes, std::size_t count);
  // Codes the last, shorter block and answers the whole file.
  Bytes finish();

 private:
  void writeBlock();

  int sampleRate_;
  int channels_;
  FrameEncoder frames_;
  FlacMd5 md5_;
  BitWriter frame_;  // one frame at a time, then appended to out_
  Bytes out_;
  std::array<std::vector<std::int32_t>, 2> block_;
  int filled_ = 0;
  std::uint64_t frameNumber_ = 0;
  std::uint64_t total_ = 0;
};

// 1 or 2 planar channels of equal length, samples nominally -1..1, converted
// with toInt16. Raises std::invalid_argument for any other channel layout.
Bytes encodeFlac(const std::vector<std::vector<float>>& channels, int sampleRate,
                 const TagRecord& tags);

}  // namespace sondrel::media
