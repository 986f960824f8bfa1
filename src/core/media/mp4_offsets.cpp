/*
 * Patches absolute file offsets in place, for a buffer whose data has moved. The walk goes through
 * nested boxes and hands each box that carries offsets to the method that knows its layout; that
 * method reads and writes through two helpers which check against the end of the box. Offsets are
 * patched as they are met, so after an exception the buffer may be half changed and must not be
 * used.
 */
#include "core/media/mp4_offsets.h"

#include <set>
#include <string>
#include <vector>

#include "core/media/mp4_boxes.h"

namespace sondrel::media {
namespace {

// Far deeper than any real file nests its containers.
constexpr int kMostNesting = 32;

// Boxes whose body holds child boxes straight away. One with fields of its own ahead of its
// children must not go in here, as the walk would read those fields as a box header.
const std::set<std::string> kContainers = {"moov", "trak", "mdia", "minf", "stbl", "edts",
                                           "dinf", "mvex", "moof", "traf", "mfra"};

struct Shift {
  std::uint8_t* bytes;
  std::uint64_t threshold;
  std::int64_t delta;

  // One offset field of `width` bytes; must lie inside its box.
  void field(std::size_t at, int width, std::size_t end) const {
    if (at + width > end) throw Mp4Error(kMp4Damaged);
    const std::uint64_t value = readBE(bytes + at, width);
    // Unsigned addition wraps, so a negative delta subtracts: 5000 with a delta of -100 becomes
    // 4900.
    if (value >= threshold) writeBE(bytes + at, width, value + static_cast<std::uint64_t>(delta));
  }

  std::uint64_t number(std::size_t at, int width, std::size_t end) const {
    if (at + width > end) throw Mp4Error(kMp4Damaged);
    return readBE(bytes + at, width);
  }

  void chunkOffsets(const Mp4Box& box, int width) const {
    const std::uint64_t count = number(box.body() + 4, 4, box.end);
    for (std::uint64_t i = 0; i < count; ++i) field(box.body() + 8 + i * width, width, box.end);
  }

  void fragmentHeader(const Mp4Box& box) const {
    const bool baseOffsetPresent = number(box.body(), 4, box.end) & 1;
    // The base offset follows the 4-byte version and flags word and the 4-byte track ID.
    if (baseOffsetPresent) field(box.body() + 8, 8, box.end);
  }

  void fragmentIndex(const Mp4Box& box) const {
    const auto version = number(box.body(), 1, box.end);
    const auto w = number(box.body() + 8, 4, box.end);
    const std::uint64_t count = number(box.body() + 12, 4, box.end);
    // Three two-bit values in the low bits of w give the widths of the last three entry fields,
    // less one. Version 0 with w = 0 makes entries of 8 + 1 + 1 + 1 = 11 bytes.
    const std::size_t entryLength =
        (version == 1 ? 16 : 8) + ((w >> 4) & 3) + 1 + ((w >> 2) & 3) + 1 + (w & 3) + 1;
    const int width = version == 1 ? 8 : 4;
    const std::size_t offsetAt = version == 1 ? 8 : 4;
    for (std::uint64_t i = 0; i < count; ++i) {
      field(box.body() + 16 + i * entryLength + offsetAt, width, box.end);
    }
  }

  // Containers are walked from a list of ranges rather than by recursion,
  // and only so deep: a file of a hundred thousand nested boxes fits in
  // under a megabyte.
  void walk(std::size_t from, std::size_t to) const {
    struct Range {
      std::size_t from;
      std::size_t to;
      int depth;
    };
    std::vector<Range> pending{{from, to, 0}};
    while (!pending.empty()) {
      // Copied before the pop, because the pushes below may move the storage.
      Range range = pending.back();
      pending.pop_back();
      for (const auto& box : walkBoxes(bytes, range.from, range.to)) {
        if (kContainers.count(box.type)) {
          if (range.depth >= kMostNesting) throw Mp4Error(kMp4Damaged);
          pending.push_back({box.body(), box.end, range.depth + 1});
        } else if (box.type == "stco") {
          chunkOffsets(box, 4);
        } else if (box.type == "co64") {
          chunkOffsets(box, 8);
        } else if (box.type == "tfhd") {
          fragmentHeader(box);
        } else if (box.type == "tfra") {
          fragmentIndex(box);
        }
      }
    }
  }
};

}  // namespace

void shiftOffsets(std::uint8_t* bytes, std::size_t from, std::size_t to, std::uint64_t threshold,
                  std::int64_t delta) {
  Shift{bytes, threshold, delta}.walk(from, to);
}

}  // namespace sondrel::media
