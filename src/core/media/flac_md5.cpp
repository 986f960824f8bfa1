/*
 * Runs the samples through libavutil's MD5, one block per add() call, with the context owned by
 * the object from constructor to destructor. finish() closes the digest, so no samples may follow
 * it.
 */
#include "core/media/flac_md5.h"

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

#include <new>

#include "core/media/flac_frame.h"

namespace sondrel::media {

FlacMd5::FlacMd5() : context_(av_md5_alloc()) {
  if (!context_) throw std::bad_alloc();
  av_md5_init(context_);
}

FlacMd5::~FlacMd5() {
  av_free(context_);
}

void FlacMd5::add(const std::int32_t* const* channels, int channelCount, int n) {
  // Room for a full stereo block at two bytes a sample; a larger n would overrun it.
  std::uint8_t bytes[kFlacBlockSize * 2 * 2];
  std::uint8_t* out = bytes;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < channelCount; ++c) {
      const auto sample = static_cast<std::uint16_t>(channels[c][i]);
      *out++ = static_cast<std::uint8_t>(sample);
      *out++ = static_cast<std::uint8_t>(sample >> 8);
    }
  }
  av_md5_update(context_, bytes, static_cast<std::size_t>(out - bytes));
}

std::array<std::uint8_t, 16> FlacMd5::finish() {
  std::array<std::uint8_t, 16> digest{};
  av_md5_final(context_, digest.data());
  return digest;
}

}  // namespace sondrel::media
