#pragma once
// The two checksums of FLAC frames: CRC-8 (polynomial 0x07) over the header
// and CRC-16 (polynomial 0x8005) over the whole frame; both start from 0,
// most significant bit first, without reflection or final XOR.

#include <cstddef>
#include <cstdint>

namespace sondrel::media {

std::uint8_t flacCrc8(const std::uint8_t* data, std::size_t length);
std::uint16_t flacCrc16(const std::uint8_t* data, std::size_t length);

}  // namespace sondrel::media
