/*
 * Appends grow a vector at its end, while readBE and writeBE use raw pointers without a bounds
 * check, so the caller guarantees `count` bytes there.
 */
#pragma once
// Byte arrays and the big- and little-endian numbers the media formats are
// built from.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sondrel::media {

using Bytes = std::vector<std::uint8_t>;

inline void appendText(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

inline void appendBytes(Bytes& out, const Bytes& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Bits above the low 16 are dropped: 0x12345 is stored as 23 45.
inline void appendU16BE(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

inline void appendU32BE(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void appendU32LE(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Beyond 8 bytes the earliest are shifted out; bytes 01 02 give 258.
inline std::uint64_t readBE(const std::uint8_t* at, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | at[i];
  return value;
}

// Fills from the last byte back, as each shift brings down the next higher byte.
inline void writeBE(std::uint8_t* at, int count, std::uint64_t value) {
  for (int i = count - 1; i >= 0; --i, value >>= 8) at[i] = static_cast<std::uint8_t>(value);
}

}  // namespace sondrel::media
