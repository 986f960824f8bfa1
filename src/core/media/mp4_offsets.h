#pragma once
// Correcting absolute file offsets after a movie header changed size.

#include <cstddef>
#include <cstdint>

namespace sondrel::media {

// Adds `delta` to every chunk offset (stco, co64), flagged fragment base
// offset (tfhd) and fragment index entry (tfra) in the boxes of [from, to)
// that is at least `threshold`: those point at data that moved. Raises
// Mp4Error for a box that does not fit.
void shiftOffsets(std::uint8_t* bytes, std::size_t from, std::size_t to, std::uint64_t threshold,
                  std::int64_t delta);

}  // namespace sondrel::media
