#pragma once
// Asking the system to back a large buffer with huge pages.

#include <cstddef>
#include <cstdint>

namespace sondrel::media {

// Only advice: where the system has no huge pages nothing changes.
void adviseHugePages(const std::uint8_t* start, std::size_t length);

}  // namespace sondrel::media
