#include "core/media/wav_writer.h"

#include <stdexcept>

#include "core/media/riff_info.h"
#include "core/media/sample_conversion.h"

namespace sondrel::media {
namespace {

void appendU16LE(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

Bytes encodeWav(const Channels& channels, int sampleRate, const TagRecord& tags,
                const Bytes& id3Tag) {
  if (channels.empty()) throw std::invalid_argument("There is no audio to encode.");
  auto count = static_cast<std::uint32_t>(channels.size());
  std::size_t frames = channels[0].size();
  for (const auto& plane : channels) {
    if (plane.size() != frames) throw std::invalid_argument("The channels differ in length.");
  }

  Bytes format;
  appendU16LE(format, 1);
  appendU16LE(format, count);
  appendU32LE(format, static_cast<std::uint32_t>(sampleRate));
  appendU32LE(format, static_cast<std::uint32_t>(sampleRate) * count * 2);
  appendU16LE(format, count * 2);
  appendU16LE(format, 16);

  Bytes formatChunk = riffChunk("fmt ", format);
  Bytes infoChunk = buildRiffInfo(tags);
  Bytes id3Chunk = riffChunk("id3 ", id3Tag);
  // The samples are written straight into the file's buffer: the data chunk
  // is by far the largest, and 16-bit frames never need a pad byte.
  std::size_t dataSize = frames * count * 2;
  std::size_t riffSize = 4 + formatChunk.size() + infoChunk.size() + 8 + dataSize + id3Chunk.size();
  // RIFF sizes are 32-bit: about 6.7 hours of stereo at 44100 Hz.
  if (riffSize > 0xFFFFFFFFu) throw std::invalid_argument("The audio is too long for a WAV file.");
  Bytes out;
  out.reserve(8 + riffSize);
  appendText(out, "RIFF");
  appendU32LE(out, static_cast<std::uint32_t>(riffSize));
  appendText(out, "WAVE");
  appendBytes(out, formatChunk);
  appendBytes(out, infoChunk);
  appendText(out, "data");
  appendU32LE(out, static_cast<std::uint32_t>(dataSize));
  std::size_t at = out.size();
  out.resize(at + dataSize);
  for (std::size_t i = 0; i < frames; ++i) {
    for (const auto& plane : channels) {
      auto value = static_cast<std::uint16_t>(toInt16(plane[i]));
      out[at++] = static_cast<std::uint8_t>(value);
      out[at++] = static_cast<std::uint8_t>(value >> 8);
    }
  }
  appendBytes(out, id3Chunk);
  return out;
}

}  // namespace sondrel::media
