#include "core/media/flac_md5.h"

#include <new>

#include "core/media/flac_frame.h"

namespace sondrel::media {

FlacMd5::FlacMd5() : context_(EVP_MD_CTX_new()) {
  if (!context_ || EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1) {
    EVP_MD_CTX_free(context_);
    throw std::bad_alloc();
  }
}

FlacMd5::~FlacMd5() {
  EVP_MD_CTX_free(context_);
}

void FlacMd5::add(const std::int32_t* const* channels, int channelCount, int n) {
  std::uint8_t bytes[kFlacBlockSize * 2 * 2];
  std::uint8_t* out = bytes;
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < channelCount; ++c) {
      const auto sample = static_cast<std::uint16_t>(channels[c][i]);
      *out++ = static_cast<std::uint8_t>(sample);
      *out++ = static_cast<std::uint8_t>(sample >> 8);
    }
  }
  EVP_DigestUpdate(context_, bytes, static_cast<std::size_t>(out - bytes));
}

std::array<std::uint8_t, 16> FlacMd5::finish() {
  std::array<std::uint8_t, 16> digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(context_, digest.data(), &size);
  return digest;
}

}  // namespace sondrel::media
