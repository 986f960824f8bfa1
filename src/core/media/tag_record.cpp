/*
 * Splits a track text at its first slash into views, which stay valid only while the text behind
 * them lives.
 */
#include "core/media/tag_record.h"

namespace sondrel::media {

std::string_view trackNumberPart(std::string_view track) {
  return track.substr(0, track.find('/'));
}

std::string_view trackTotalPart(std::string_view track) {
  const auto slash = track.find('/');
  return slash == std::string_view::npos ? std::string_view() : track.substr(slash + 1);
}

}  // namespace sondrel::media
