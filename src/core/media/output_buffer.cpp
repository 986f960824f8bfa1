#include "core/media/output_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace sondrel::media {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Only advice: where the system has no huge pages nothing changes.
void adviseHugePages(const std::uint8_t* start, std::size_t length) {
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t from = (address + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (address + length) & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

void reserveToAppend(Bytes& bytes, std::size_t more) {
  const std::size_t needed = bytes.size() + more;
  if (needed <= bytes.capacity()) return;
  Bytes grown;
  grown.reserve(std::max(needed, bytes.capacity() * 2));
  // Before the copy, which is the first touch of the new pages.
  adviseHugePages(grown.data(), grown.capacity());
  grown.insert(grown.end(), bytes.begin(), bytes.end());
  bytes.swap(grown);
}

}  // namespace sondrel::media
