#include "core/media/flac_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "core/media/bit_writer.h"
#include "core/media/flac_frame.h"
#include "core/media/sample_conversion.h"
#include "core/media/vorbis_comment.h"

namespace sondrel::media {
namespace {

enum BlockType { kStreamInfo = 0, kVorbisComment = 4, kPicture = 6 };

void writeStreamInfo(BitWriter& writer, int sampleRate, int channels, std::uint64_t samples) {
  writer.write(kFlacBlockSize, 16);  // minimum block size
  writer.write(kFlacBlockSize, 16);  // maximum block size
  writer.write(0, 24);               // frame sizes not given
  writer.write(0, 24);
  writer.write(static_cast<std::uint64_t>(sampleRate), 20);
  writer.write(channels - 1, 3);
  writer.write(15, 5);  // 16 bits per sample
  writer.write(samples, 36);
  writer.write(0, 64);  // no MD5 of the audio
  writer.write(0, 64);
}

void writeBlockHeader(BitWriter& writer, bool last, int type, std::size_t length) {
  writer.write(last ? 1 : 0, 1);
  writer.write(type, 7);
  writer.write(length, 24);
}

}  // namespace

Bytes encodeFlac(const std::vector<std::vector<float>>& channels, int sampleRate,
                 const TagRecord& tags) {
  const int channelCount = static_cast<int>(channels.size());
  if (channelCount < 1 || channelCount > 2 ||
      (channelCount == 2 && channels[0].size() != channels[1].size())) {
    throw std::invalid_argument("FLAC encoding takes 1 or 2 channels of equal length");
  }
  const std::size_t total = channels[0].size();

  BitWriter writer;
  writer.bytes({'f', 'L', 'a', 'C'});
  const Bytes comment = buildVorbisComment(tags);
  writeBlockHeader(writer, false, kStreamInfo, 34);
  writeStreamInfo(writer, sampleRate, channelCount, total);
  writeBlockHeader(writer, !tags.cover, kVorbisComment, comment.size());
  writer.bytes(comment);
  if (tags.cover) {
    const Bytes picture = buildFlacPicture(*tags.cover);
    writeBlockHeader(writer, true, kPicture, picture.size());
    writer.bytes(picture);
  }

  FrameEncoder frames(sampleRate);
  std::vector<std::int32_t> block[2];
  const std::int32_t* planes[2] = {};
  for (int c = 0; c < channelCount; ++c) {
    block[c].resize(kFlacBlockSize);
    planes[c] = block[c].data();
  }
  std::uint64_t frameNumber = 0;
  for (std::size_t start = 0; start < total; start += kFlacBlockSize, ++frameNumber) {
    const int n = static_cast<int>(std::min<std::size_t>(kFlacBlockSize, total - start));
    for (int c = 0; c < channelCount; ++c) {
      const float* source = channels[c].data() + start;
      std::transform(source, source + n, block[c].begin(), toInt16);
    }
    frames.writeFrame(writer, frameNumber, planes, channelCount, n);
  }
  return writer.take();
}

}  // namespace sondrel::media
