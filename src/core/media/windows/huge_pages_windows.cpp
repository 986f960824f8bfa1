#include "core/media/huge_pages.h"

namespace sondrel::media {

// Windows gives large pages only to programs holding a privilege users lack,
// and only for memory allocated as such: there is nothing to advise.
void adviseHugePages(const std::uint8_t*, std::size_t) {}

}  // namespace sondrel::media
