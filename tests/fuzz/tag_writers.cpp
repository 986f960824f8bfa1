// Tag records as the services hand them over (any text, any cover) through
// every writer: ID3, FLAC's comment and picture, RIFF INFO, the M4A item
// list, and whole FLAC and WAV files. Each result is read back by a small
// independent reader of its layout.

#include <fuzzer/FuzzedDataProvider.h>

#include "core/media/flac_encoder.h"
#include "core/media/id3_tag.h"
#include "core/media/mp4_boxes.h"
#include "core/media/mp4_tagging.h"
#include "core/media/riff_info.h"
#include "core/media/vorbis_comment.h"
#include "core/media/wav_writer.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/tag_sample.h"

using namespace sondrel::media;
using sondrel::fuzz::require;

namespace {

// Reads four bytes, highest first: 00 00 01 2C gives 300. The caller must have checked that at + 4
// lies within the buffer. The top byte is widened to unsigned before its shift, as a promoted int
// would run into the sign bit from 0x80 on.
std::uint32_t u32be(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// The same with the lowest byte first: 2C 01 00 00 gives 300. The caller checks the bounds here
// too.
std::uint32_t u32le(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

void checkId3(const Bytes& tag) {
  require(tag.size() >= 10 && tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3', "ID3 header");
  std::size_t size = 0;
  for (int i = 6; i < 10; ++i) {
    require(tag[i] < 0x80, "ID3 size is syncsafe");
    // Each byte carries seven bits: 00 00 02 01 gives 2 * 128 + 1 = 257, for a tag of 267 bytes
    // with its ten-byte header.
    size = size << 7 | tag[i];
  }
  require(size + 10 == tag.size(), "ID3 size counts the whole tag");
  std::size_t at = 10;
  // A zero where a frame's name would start means padding. The walk also stops when fewer than ten
  // bytes are left, and the loop after it then requires those to be zero.
  while (at + 10 <= tag.size() && tag[at] != 0) {
    // Frame sizes are read as plain 32-bit numbers, not seven bits a byte like the tag's size, and
    // leave out the frame's own ten-byte header.
    const std::size_t frame = u32be(tag, at + 4);
    require(frame > 0 && at + 10 + frame <= tag.size(), "an ID3 frame fits in the tag");
    at += 10 + frame;
  }
  for (; at < tag.size(); ++at) require(tag[at] == 0, "the ID3 frames end in padding");
}

void checkVorbisComment(const Bytes& body) {
  std::size_t at = 0;
  // Reads one length-prefixed text and moves `at` past it. Each bound is checked before the bytes
  // behind it are read, which works because require aborts.
  auto entry = [&]() {
    require(at + 4 <= body.size(), "a comment length fits");
    const std::size_t length = u32le(body, at);
    require(at + 4 + length <= body.size(), "a comment fits");
    std::string text(body.begin() + at + 4, body.begin() + at + 4 + length);
    at += 4 + length;
    return text;
  };
  // The vendor text comes first in the same layout as a comment but needs no "=", so it is read
  // only to step over it.
  entry();
  require(at + 4 <= body.size(), "the comment count fits");
  const std::uint32_t count = u32le(body, at);
  at += 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    require(entry().find('=') != std::string::npos, "a comment names its field");
  }
  // Nothing may follow the last comment, so the framing bit that Ogg Vorbis adds would fail here.
  require(at == body.size(), "the comments fill the block");
}

// Type, MIME type, description, width, height, depth, colours, then the
// image, each length a 32-bit big-endian number before its bytes.
void checkFlacPicture(const Bytes& body, const CoverImage& cover) {
  // Eight four-byte fields make 32, the size with both texts and the image empty.
  require(body.size() >= 32, "a picture block holds its fields");
  const std::size_t mime = u32be(body, 4);
  require(8 + mime + 4 <= body.size(), "the picture's MIME type fits");
  const std::size_t description = u32be(body, 8 + mime);
  // For "image/png" and no description this is 8 + 9 + 4 + 0 + 16 = 37: the image's length sits at
  // 37 and its bytes start at 41.
  const std::size_t fields = 8 + mime + 4 + description + 16;
  require(fields + 4 <= body.size(), "the picture's description and sizes fit");
  const std::size_t data = u32be(body, fields);
  require(fields + 4 + data == body.size(), "the picture fills the block");
  require(data == cover.bytes.size(), "the picture carries the whole image");
}

// Walks chunks that must fill the range from `at` to `end` exactly; an empty range passes. A chunk
// of odd size has a pad byte that its size leaves out, so size 5 moves on by 8 + 5 + 1 = 14.
void checkRiffChunks(const Bytes& bytes, std::size_t at, std::size_t end) {
  while (at < end) {
    require(at + 8 <= end, "a RIFF chunk header fits");
    const std::size_t size = u32le(bytes, at + 4);
    require(at + 8 + size + size % 2 <= end, "a RIFF chunk fits");
    at += 8 + size + size % 2;
  }
}

void checkFlacFile(const Bytes& file) {
  require(file.size() >= 4 && std::string(file.begin(), file.begin() + 4) == "fLaC", "fLaC");
  std::size_t at = 4;
  bool last = false;
  while (!last) {
    require(at + 4 <= file.size(), "a FLAC block header fits");
    // The top bit marks the last metadata block; the other seven hold the block's type, which is
    // not checked here.
    last = file[at] & 0x80;
    const std::size_t length = (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    at += 4 + length;
    require(at <= file.size(), "a FLAC metadata block fits");
  }
  // A frame opens with a 14-bit sync code and a zero bit. The mask drops the lowest bit, the
  // blocking strategy, so both FF F8 and FF F9 are accepted.
  require(at + 2 <= file.size() && file[at] == 0xFF && (file[at + 1] & 0xFE) == 0xF8,
          "the first frame follows the metadata");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const TagRecord tags = sondrel::fuzz::tagsFrom(input);

  checkId3(buildId3Tag(tags));
  checkVorbisComment(buildVorbisComment(tags));
  if (tags.cover) checkFlacPicture(buildFlacPicture(*tags.cover), *tags.cover);
  const Bytes info = buildRiffInfo(tags);
  require(std::string(info.begin(), info.begin() + 4) == "LIST", "RIFF INFO is a LIST");
  // From 0 the LIST is checked as one chunk; from 12, past its name, size and list type, the
  // entries inside are checked.
  checkRiffChunks(info, 0, info.size());
  checkRiffChunks(info, 12, info.size());
  const Bytes udta = buildUdta(tags);
  const auto boxes = walkBoxes(udta.data(), 0, udta.size());
  require(boxes.size() == 1 && boxes[0].end == udta.size(), "udta is one whole box");

  // A few samples are enough for the files' layout.
  const std::vector<std::vector<float>> audio(2, std::vector<float>(100, 0.25f));
  checkFlacFile(encodeFlac(audio, 44100, tags));
  const Bytes wav = encodeWav(audio, 44100, tags, buildId3Tag(tags));
  // The size field leaves out the eight bytes of "RIFF" and the size itself.
  require(u32le(wav, 4) + 8 == wav.size(), "the RIFF size counts the whole file");
  checkRiffChunks(wav, 12, wav.size());
  return 0;
}
