#include "core/media/output_buffer.h"

#include <algorithm>

#include "core/media/huge_pages.h"

namespace sondrel::media {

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
