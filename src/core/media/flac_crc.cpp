/*
 * Builds lookup tables at compile time and computes both checksums from them. The CRC-8 goes byte
 * by byte, while the CRC-16 takes eight bytes at a time and finishes the remaining zero to seven
 * singly. No state is kept between calls.
 */
#include "core/media/flac_crc.h"

#include <array>

namespace sondrel::media {
namespace {

template <typename T, unsigned Polynomial>
constexpr std::array<T, 256> crcTable() {
  constexpr int width = sizeof(T) * 8;
  std::array<T, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    // The byte starts in the top bits of the register. Bits shifted past the width stay in the
    // wider unsigned until the cast drops them: for CRC-8, byte 1 ends as 0x107 and is stored as
    // 0x07.
    unsigned crc = byte << (width - 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & (1u << (width - 1))) ? (crc << 1) ^ Polynomial : crc << 1;
    }
    table[byte] = static_cast<T>(crc);
  }
  return table;
}

constexpr auto kCrc8 = crcTable<std::uint8_t, 0x07>();

// The CRC-16 of frames runs over the whole output, so it takes eight bytes a
// step: table k holds the checksum of a byte followed by k zero bytes.
constexpr std::array<std::array<std::uint16_t, 256>, 8> crc16Tables() {
  std::array<std::array<std::uint16_t, 256>, 8> tables{};
  tables[0] = crcTable<std::uint16_t, 0x8005>();
  for (int k = 1; k < 8; ++k) {
    for (int b = 0; b < 256; ++b) {
      const std::uint16_t previous = tables[k - 1][b];
      tables[k][b] = static_cast<std::uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
    }
  }
  return tables;
}

constexpr auto kCrc16 = crc16Tables();

}  // namespace

std::uint8_t flacCrc8(const std::uint8_t* data, std::size_t length) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) crc = kCrc8[crc ^ data[i]];
  return crc;
}

std::uint16_t flacCrc16(const std::uint8_t* data, std::size_t length) {
  unsigned crc = 0;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    const std::uint8_t* d = data + i;
    // The running checksum reaches only the first two bytes. Each table accounts for the bytes
    // that still follow, seven for d[0] and none for d[7].
    crc = kCrc16[7][d[0] ^ (crc >> 8)] ^ kCrc16[6][d[1] ^ (crc & 0xFF)] ^ kCrc16[5][d[2]] ^
          kCrc16[4][d[3]] ^ kCrc16[3][d[4]] ^ kCrc16[2][d[5]] ^ kCrc16[1][d[6]] ^ kCrc16[0][d[7]];
  }
  for (; i < length; ++i) crc = ((crc << 8) & 0xFFFF) ^ kCrc16[0][(crc >> 8) ^ data[i]];
  return static_cast<std::uint16_t>(crc);
}

}  // namespace sondrel::media
