#include "core/media/mp4_boxes.h"

namespace sondrel::media {
namespace {
// Far more boxes side by side than any real file has, even one cut into
// fragments of a second; a file of nothing but empty boxes stops here.
constexpr std::size_t kMostBoxes = 1'000'000;
}  // namespace

std::vector<Mp4Box> walkBoxes(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
  std::vector<Mp4Box> boxes;
  std::size_t p = from;
  while (to >= 8 && p <= to - 8) {
    std::uint64_t size = readBE(bytes + p, 4);
    std::size_t header = 8;
    if (size == 1) {
      if (to - p < 16) throw Mp4Error(kMp4Damaged);
      size = readBE(bytes + p + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = to - p;
    }
    if (size < header || size > to - p) throw Mp4Error(kMp4Damaged);
    if (boxes.size() == kMostBoxes) throw Mp4Error(kMp4Damaged);
    boxes.push_back({std::string(bytes + p + 4, bytes + p + 8), p, header, p + size});
    p += size;
  }
  return boxes;
}

Bytes box(std::string_view type, const std::vector<Bytes>& children) {
  std::size_t size = 8;
  for (const auto& child : children) size += child.size();
  Bytes out;
  out.reserve(size);
  appendU32BE(out, static_cast<std::uint32_t>(size));
  appendText(out, type);
  for (const auto& child : children) appendBytes(out, child);
  return out;
}

Bytes box(std::string_view type, std::initializer_list<Bytes> children) {
  return box(type, std::vector<Bytes>(children));
}

Bytes dataAtom(std::uint32_t typeCode, const Bytes& payload) {
  Bytes body;
  body.reserve(8 + payload.size());
  appendU32BE(body, typeCode);
  appendU32BE(body, 0);
  appendBytes(body, payload);
  return box("data", {body});
}

}  // namespace sondrel::media
