#pragma once
// Room for a file being built in memory, grown as an output grows.

#include <cstddef>

#include "core/media/bytes.h"

namespace sondrel::media {

// Makes room for `more` bytes after the end of `bytes`, at least doubling the
// capacity when it grows. A large buffer is asked for in huge pages: it is
// written once from start to end, and taking it a 4 KiB page at a time costs
// a quarter of the FLAC encoding time on the virtual machines we measured.
void reserveToAppend(Bytes& bytes, std::size_t more);

}  // namespace sondrel::media
