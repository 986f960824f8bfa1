/*
 * Passes only the whole 2 MiB pages inside a buffer to madvise.
 */
#include "core/media/huge_pages.h"

#include <sys/mman.h>

namespace sondrel::media {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

void adviseHugePages(const std::uint8_t* start, std::size_t length) {
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  // Rounds the start up and the end down; a buffer containing no complete aligned page is left
  // alone.
  const std::uintptr_t from = (address + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (address + length) & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace sondrel::media
