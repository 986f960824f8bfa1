#include "core/media/flac_crc.h"

#include <array>

namespace sondrel::media {
namespace {

template <typename T, unsigned Polynomial>
constexpr std::array<T, 256> crcTable() {
  constexpr int width = sizeof(T) * 8;
  std::array<T, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte << (width - 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & (1u << (width - 1))) ? (crc << 1) ^ Polynomial : crc << 1;
    }
    table[byte] = static_cast<T>(crc);
  }
  return table;
}

constexpr auto kCrc8 = crcTable<std::uint8_t, 0x07>();
constexpr auto kCrc16 = crcTable<std::uint16_t, 0x8005>();

}  // namespace

std::uint8_t flacCrc8(const std::uint8_t* data, std::size_t length) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) crc = kCrc8[crc ^ data[i]];
  return crc;
}

std::uint16_t flacCrc16(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCrc16[(crc >> 8) ^ data[i]]);
  }
  return crc;
}

}  // namespace sondrel::media
