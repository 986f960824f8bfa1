/*
 * Only the first two bytes are compared, so empty or one-byte input is answered as JPEG.
 */
#include "core/media/cover_mime.h"

namespace sondrel::media {

std::string coverMime(const Bytes& bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0x89 && bytes[1] == 0x50) return "image/png";
  if (bytes.size() >= 2 && bytes[0] == 0x52 && bytes[1] == 0x49) return "image/webp";
  return "image/jpeg";
}

}  // namespace sondrel::media
