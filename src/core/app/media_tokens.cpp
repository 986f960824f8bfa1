/*
 * Two maps under one mutex tie paths to random tokens; tokenFor fills both together, so fileOf
 * knows exactly the tokens issued. Entries are not removed, so a token lasts as long as its
 * object.
 */
#include "core/app/media_tokens.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace sondrel::app {

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  // A repeated sodium_init returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("no random source");
  randombytes_buf(raw.data(), raw.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : raw) {
    // High half first: byte 0x3f becomes "3f".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string MediaTokens::tokenFor(const std::string& path, const std::string& folder) {
  std::lock_guard lock(mutex_);
  auto found = byPath_.find(path);
  if (found != byPath_.end()) return found->second;
  auto token = randomHex(16);
  byPath_[path] = token;
  byToken_[token] = MediaFile{path, folder};
  return token;
}

std::optional<MediaFile> MediaTokens::fileOf(const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto found = byToken_.find(token);
  if (found == byToken_.end()) return std::nullopt;
  return found->second;
}

}  // namespace sondrel::app
