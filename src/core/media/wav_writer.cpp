/*
 * Builds a 16-bit PCM WAV file in one growing buffer. The constructor writes the chunks that
 * precede the samples, with zero in the two size fields that are not yet known; add then appends
 * interleaved samples, call after call; finish appends the ID3 chunk and fills in the sizes.
 * encodeWav runs these steps for audio that is already decoded. The ID3 chunk is built first, so
 * that its size counts towards the limit from the start.
 */
#include "core/media/wav_writer.h"

#include <stdexcept>

#include "core/media/riff_info.h"
#include "core/media/sample_conversion.h"

namespace sondrel::media {
namespace {

// RIFF sizes are 32-bit: about 6.7 hours of stereo at 44100 Hz.
constexpr std::size_t kLargestRiff = 0xFFFFFFFFu;

void appendU16LE(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void writeU32LE(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

WavWriter::WavWriter(int sampleRate, int channels, const TagRecord& tags, const Bytes& id3Tag,
                     std::size_t knownFrames)
    : channels_(channels), id3Chunk_(riffChunk("id3 ", id3Tag)) {
  if (channels < 1) throw std::invalid_argument("There is no audio to encode.");
  auto count = static_cast<std::uint32_t>(channels);
  Bytes format;
  appendU16LE(format, 1);
  appendU16LE(format, count);
  appendU32LE(format, static_cast<std::uint32_t>(sampleRate));
  // Bytes per second, 176400 for 44100 Hz stereo.
  appendU32LE(format, static_cast<std::uint32_t>(sampleRate) * count * 2);
  appendU16LE(format, count * 2);
  appendU16LE(format, 16);
  Bytes formatChunk = riffChunk("fmt ", format);
  Bytes infoChunk = buildRiffInfo(tags);
  const std::size_t head = 12 + formatChunk.size() + infoChunk.size() + 8;
  // Dividing the limit avoids an overflow in the product. A length past it reserves nothing and is
  // left for add to refuse.
  if (knownFrames > 0 && knownFrames <= kLargestRiff / (count * 2)) {
    out_.reserve(head + knownFrames * count * 2 + id3Chunk_.size());
  }
  appendText(out_, "RIFF");
  appendU32LE(out_, 0);
  appendText(out_, "WAVE");
  appendBytes(out_, formatChunk);
  appendBytes(out_, infoChunk);
  appendText(out_, "data");
  appendU32LE(out_, 0);
  dataAt_ = out_.size();
}

void WavWriter::add(const float* const* planes, std::size_t count) {
  // 16-bit frames never need a pad byte after the data chunk.
  const std::size_t bytes = count * channels_ * 2;
  // The RIFF size leaves out its own 8-byte header. Checking before the resize leaves the buffer
  // as it was when this throws.
  if (out_.size() + bytes + id3Chunk_.size() - 8 > kLargestRiff) {
    throw std::invalid_argument("The audio is too long for a WAV file.");
  }
  std::size_t at = out_.size();
  out_.resize(at + bytes);
  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < channels_; ++c) {
      auto value = static_cast<std::uint16_t>(toInt16(planes[c][i]));
      out_[at++] = static_cast<std::uint8_t>(value);
      out_[at++] = static_cast<std::uint8_t>(value >> 8);
    }
  }
}

Bytes WavWriter::finish() {
  // Taken before the ID3 chunk goes in, which must not count as samples.
  const std::size_t dataSize = out_.size() - dataAt_;
  appendBytes(out_, id3Chunk_);
  writeU32LE(out_, 4, static_cast<std::uint32_t>(out_.size() - 8));
  writeU32LE(out_, dataAt_ - 4, static_cast<std::uint32_t>(dataSize));
  // The buffer is moved out, so a writer can finish only once.
  return std::move(out_);
}

Bytes encodeWav(const Channels& channels, int sampleRate, const TagRecord& tags,
                const Bytes& id3Tag) {
  if (channels.empty()) throw std::invalid_argument("There is no audio to encode.");
  std::size_t frames = channels[0].size();
  std::vector<const float*> planes;
  for (const auto& plane : channels) {
    // add reads the same count from each plane, so a shorter one would be read past its end.
    if (plane.size() != frames) throw std::invalid_argument("The channels differ in length.");
    planes.push_back(plane.data());
  }
  WavWriter writer(sampleRate, static_cast<int>(channels.size()), tags, id3Tag, frames);
  writer.add(planes.data(), frames);
  return writer.finish();
}

}  // namespace sondrel::media
