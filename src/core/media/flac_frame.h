#pragma once
// One FLAC audio frame: header, subframes of the chosen channel layout,
// checksums.

#include <cstdint>

#include "core/media/bit_writer.h"
#include "core/media/flac_analysis.h"

namespace sondrel::media {

inline constexpr int kFlacBlockSize = 4096;

// Channel assignments of a frame header.
enum class ChannelLayout : std::uint8_t {
  mono = 0,
  leftRight = 1,
  leftSide = 8,
  sideRight = 9,
  midSide = 10,
};

// The frame number in FLAC's UTF-8-like coding: one byte below 128, then
// 2 to 7 bytes.
Bytes frameNumberBytes(std::uint64_t value);

// The frame header's code for a sample rate, 0 (read STREAMINFO) for rates
// without one.
int sampleRateCode(int sampleRate);

// The subframe of one channel of n samples.
void writeSubframe(BitWriter& writer, const std::int32_t* samples, int n, int bitsPerSample,
                   const SubframeAnalysis& analysis);

// Codes one block of 1 or 2 channels (16-bit values), picking the cheapest
// stereo layout. Keeps its scratch space between blocks.
class FrameEncoder {
 public:
  explicit FrameEncoder(int sampleRate);
  void writeFrame(BitWriter& writer, std::uint64_t frameNumber, const std::int32_t* const* channels,
                  int channelCount, int n);

 private:
  void writeHeader(BitWriter& writer, std::uint64_t frameNumber, ChannelLayout layout, int n);

  int rateCode_;
  std::array<std::vector<std::int32_t>, 2> derived_;  // side, mid
  std::array<SubframeAnalyser, 4> analysers_;
};

}  // namespace sondrel::media
