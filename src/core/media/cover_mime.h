#pragma once
// The image type of a cover, told by its first bytes.

#include <string>

#include "core/media/bytes.h"

namespace sondrel::media {

// "image/png", "image/webp", or "image/jpeg" for anything else.
std::string coverMime(const Bytes& bytes);

}  // namespace sondrel::media
