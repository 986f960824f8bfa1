/*
 * Rebuilds an M4A file around a new movie header that carries the tags. tagMp4 keeps the children
 * of the old header except udta, puts a freshly built udta behind them, and copies the bytes
 * before and after the header. As the header's size usually differs, the offsets that point past
 * it are then corrected in the output. The item builders turn tags into boxes wrapping data atoms.
 */
#include "core/media/mp4_tagging.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "core/media/mp4_offsets.h"

namespace sondrel::media {
namespace {

constexpr std::uint32_t kText = 1;
constexpr std::uint32_t kInteger = 0;
constexpr std::uint32_t kJpeg = 13;
constexpr std::uint32_t kPng = 14;

// Joined at run time: inside one literal the hex escape would run on into the A of "ART" or the a
// of "alb".
std::string itemName(const char* letters) {
  return std::string("\xA9") + letters;
}

Bytes utf8(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// A leading decimal number's low 16 bits, or nothing when the text does not
// start with a non-zero number.
std::optional<std::uint16_t> leadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  std::uint32_t value = 0;
  bool nonZero = false;
  const std::size_t first = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The mask keeps the low 16 bits at each digit, so "65537" gives 1. "65536" gives 0 yet still
    // counts as a number, which is why non-zero digits are tracked apart from the value.
    value = (value * 10 + (text[i] - '0')) & 0xFFFF;
    nonZero = nonZero || text[i] != '0';
  }
  if (i == first || !nonZero) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

Bytes fullBoxBody(std::string_view text) {
  Bytes body(4, 0);
  appendText(body, text);
  return body;
}

std::vector<Bytes> ilstItems(const TagRecord& tags) {
  std::vector<Bytes> items;
  const std::pair<std::string, const std::optional<std::string>*> texts[] = {
      {itemName("nam"), &tags.title}, {itemName("ART"), &tags.artist},
      {itemName("alb"), &tags.album}, {"aART", &tags.albumArtist},
      {itemName("day"), &tags.year},  {itemName("lyr"), &tags.lyrics},
  };
  for (const auto& [name, field] : texts) {
    if (present(*field)) items.push_back(box(name, {dataAtom(kText, utf8(**field))}));
  }
  if (present(tags.track)) {
    if (const auto number = leadingNumber(trackNumberPart(*tags.track))) {
      // "7/12" becomes 00 00 00 07 00 0C 00 00; an unknown total is stored as 0.
      Bytes payload{0, 0};
      appendU16BE(payload, *number);
      appendU16BE(payload, leadingNumber(trackTotalPart(*tags.track)).value_or(0));
      payload.insert(payload.end(), {0, 0});
      items.push_back(box("trkn", {dataAtom(kInteger, payload)}));
    }
  }
  if (present(tags.disc)) {
    if (const auto number = leadingNumber(*tags.disc)) {
      Bytes payload{0, 0};
      appendU16BE(payload, *number);
      payload.insert(payload.end(), {0, 0});
      items.push_back(box("disk", {dataAtom(kInteger, payload)}));
    }
  }
  if (tags.cover) {
    const auto code = tags.cover->mime == "image/png" ? kPng : kJpeg;
    items.push_back(box("covr", {dataAtom(code, tags.cover->bytes)}));
  }
  if (present(tags.isrc)) {
    items.push_back(
        box("----", {box("mean", {fullBoxBody("com.apple.iTunes")}),
                     box("name", {fullBoxBody("ISRC")}), dataAtom(kText, utf8(*tags.isrc))}));
  }
  return items;
}

Bytes handlerBody() {
  // Eight zero bytes, the handler type and "appl", then nine zero bytes, the last one ending an
  // empty name.
  Bytes body(8, 0);
  appendText(body, "mdirappl");
  body.resize(25, 0);
  return body;
}

}  // namespace

bool isMp4(const Bytes& bytes) {
  return bytes.size() > 12 && std::memcmp(bytes.data() + 4, "ftyp", 4) == 0;
}

Bytes buildUdta(const TagRecord& tags) {
  return box(
      "udta",
      {box("meta", {Bytes(4, 0), box("hdlr", {handlerBody()}), box("ilst", ilstItems(tags))})});
}

Bytes tagMp4(const Bytes& file, const TagRecord& tags) {
  const auto top = walkBoxes(file.data(), 0, file.size());
  const auto moov =
      std::find_if(top.begin(), top.end(), [](const Mp4Box& b) { return b.type == "moov"; });
  if (moov == top.end()) throw Mp4Error(kMp4NoMovieHeader);

  const auto kept = walkBoxes(file.data(), moov->body(), moov->end);
  const Bytes udta = buildUdta(tags);
  // 8 bytes for a 32-bit size and the type, even where the old header used the 16-byte form.
  std::size_t headerSize = 8 + udta.size();
  for (const auto& child : kept) {
    if (child.type != "udta") headerSize += child.end - child.start;
  }

  // Written straight into the one output array: the bytes before the old
  // movie header, the new one, the bytes after it.
  Bytes out;
  out.reserve(file.size() - (moov->end - moov->start) + headerSize);
  out.insert(out.end(), file.begin(), file.begin() + moov->start);
  appendU32BE(out, static_cast<std::uint32_t>(headerSize));
  appendText(out, "moov");
  for (const auto& child : kept) {
    if (child.type == "udta") continue;
    const std::size_t at = out.size();
    out.insert(out.end(), file.begin() + child.start, file.begin() + child.end);
    // A child sized "to the end" would swallow the udta that now follows it.
    if (readBE(file.data() + child.start, 4) == 0) {
      writeBE(out.data() + at, 4, child.end - child.start);
    }
  }
  appendBytes(out, udta);
  out.insert(out.end(), file.begin() + moov->end, file.end());

  const auto delta =
      static_cast<std::int64_t>(headerSize) - static_cast<std::int64_t>(moov->end - moov->start);
  // The threshold is the old header's end, since stored offsets still refer to the old file. If a
  // header at 32 grows from 1000 to 1200 bytes, an offset of 1032 becomes 1232 and one below 32
  // stays.
  if (delta != 0) {
    const std::size_t headerEnd = moov->start + headerSize;
    // First the children of the new header, then the boxes after it, where fragments and their
    // index keep offsets of their own.
    shiftOffsets(out.data(), moov->start + 8, headerEnd, moov->end, delta);
    shiftOffsets(out.data(), headerEnd, out.size(), moov->end, delta);
  }
  return out;
}

}  // namespace sondrel::media
