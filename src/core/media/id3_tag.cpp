/*
 * Assembles an ID3v2.3 tag in memory. Each present field becomes a body that starts with its text
 * encoding byte, appendFrame puts the frame header before it, and buildId3Tag joins the frames
 * behind a ten-byte tag header and fills up with zeros.
 */
#include "core/media/id3_tag.h"

#include <unicode/unistr.h>

#include <string>
#include <utility>

namespace sondrel::media {
namespace {

constexpr std::size_t kPadding = 512;

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c > 0x7F) return false;
  }
  return true;
}

// Byte-order mark, then each UTF-16 code unit low byte first.
void appendUtf16WithBom(Bytes& out, std::string_view utf8) {
  out.push_back(0xFF);
  out.push_back(0xFE);
  const auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), utf8.size()));
  for (int i = 0; i < text.length(); ++i) {
    const char16_t unit = text.charAt(i);
    out.push_back(static_cast<std::uint8_t>(unit));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
}

void appendFrame(Bytes& out, std::string_view id, const Bytes& body) {
  appendText(out, id);
  // Version 2.3 stores frame sizes as plain 32-bit numbers, unlike the seven-bit groups of the tag
  // header.
  appendU32BE(out, static_cast<std::uint32_t>(body.size()));
  out.push_back(0);
  out.push_back(0);
  appendBytes(out, body);
}

// Plain ASCII stays one byte a character; anything else goes as UTF-16, since
// Latin-1 would be read back in the reader's own code page by some players.
Bytes textBody(std::string_view value) {
  Bytes body;
  if (isAscii(value)) {
    body.push_back(0x00);
    appendText(body, value);
  } else {
    body.push_back(0x01);
    appendUtf16WithBom(body, value);
  }
  return body;
}

Bytes pictureBody(const CoverImage& cover) {
  Bytes body{0x00};
  appendText(body, cover.mime);
  // Ends the MIME type, marks the picture as a front cover and gives an empty description.
  body.insert(body.end(), {0x00, 0x03, 0x00});
  appendBytes(body, cover.bytes);
  return body;
}

Bytes lyricsBody(std::string_view lyrics) {
  Bytes body{0x01};
  appendText(body, "eng");
  // An empty description in UTF-16: byte-order mark and a two-byte terminator. The encoding byte
  // covers description and lyrics alike, so even ASCII lyrics go out as UTF-16.
  body.insert(body.end(), {0xFF, 0xFE, 0x00, 0x00});
  appendUtf16WithBom(body, lyrics);
  return body;
}

}  // namespace

Bytes buildId3Tag(const TagRecord& tags) {
  const std::pair<const char*, const std::optional<std::string>*> textFrames[] = {
      {"TIT2", &tags.title},       {"TPE1", &tags.artist}, {"TALB", &tags.album},
      {"TPE2", &tags.albumArtist}, {"TRCK", &tags.track},  {"TPOS", &tags.disc},
      {"TYER", &tags.year},        {"TSRC", &tags.isrc},
  };
  Bytes frames;
  for (const auto& [id, field] : textFrames) {
    if (present(*field)) appendFrame(frames, id, textBody(**field));
  }
  if (tags.cover) appendFrame(frames, "APIC", pictureBody(*tags.cover));
  if (present(tags.lyrics)) appendFrame(frames, "USLT", lyricsBody(*tags.lyrics));

  const std::size_t size = frames.size() + kPadding;
  Bytes tag{'I', 'D', '3', 0x03, 0x00, 0x00};
  // Seven bits go in each byte, leaving the top bit clear. The size counts frames and padding but
  // not the header: 200 bytes of frames give 712, written as 00 00 05 48.
  for (int shift = 21; shift >= 0; shift -= 7) {
    tag.push_back(static_cast<std::uint8_t>((size >> shift) & 0x7F));
  }
  tag.reserve(10 + size);
  appendBytes(tag, frames);
  // The added zero bytes are the padding.
  tag.resize(10 + size, 0);
  return tag;
}

}  // namespace sondrel::media
