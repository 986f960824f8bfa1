#pragma once
// The MD5 that FLAC's STREAMINFO carries: over the 16-bit samples,
// interleaved, little-endian, so that decoders can verify what they get back.

#include <array>
#include <cstdint>

struct AVMD5;

namespace sondrel::media {

class FlacMd5 {
 public:
  FlacMd5();
  ~FlacMd5();
  FlacMd5(const FlacMd5&) = delete;
  FlacMd5& operator=(const FlacMd5&) = delete;

  // n samples (at most one FLAC block) of each of 1 or 2 channels, each
  // within 16 bits.
  void add(const std::int32_t* const* channels, int channelCount, int n);
  std::array<std::uint8_t, 16> finish();

 private:
  AVMD5* context_;
};

}  // namespace sondrel::media
