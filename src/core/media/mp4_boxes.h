#pragma once
// Reading and building MP4 boxes.

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/media/bytes.h"

namespace sondrel::media {

// Raised for a file whose boxes cannot be read; the message is for the user.
class Mp4Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kMp4Damaged = "This M4A file is damaged.";
inline constexpr const char* kMp4NoMovieHeader = "This M4A file has no movie header.";

struct Mp4Box {
  std::string type;  // the four type bytes, one character per byte
  std::size_t start = 0;
  std::size_t header = 8;  // 16 for a box with a 64-bit size
  std::size_t end = 0;

  std::size_t body() const { return start + header; }
};

// The boxes laid one after another in [from, to). Fewer than 8 bytes left
// at the end are ignored; a box that does not fit, or more than a million
// boxes, raise kMp4Damaged.
std::vector<Mp4Box> walkBoxes(const std::uint8_t* bytes, std::size_t from, std::size_t to);

// A box with a 32-bit size around the concatenated children.
Bytes box(std::string_view type, std::initializer_list<Bytes> children);
Bytes box(std::string_view type, const std::vector<Bytes>& children);

// A "data" atom: the type code, an empty locale, the payload.
Bytes dataAtom(std::uint32_t typeCode, const Bytes& payload);

}  // namespace sondrel::media
