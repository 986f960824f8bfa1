/*
 * Builds a FLAC file in one growing buffer. The constructor writes the metadata blocks with a
 * provisional STREAMINFO, add() collects converted samples into blocks of 4096, and writeBlock()
 * turns each full block into a frame, feeds the same samples to the MD5 and appends the frame.
 * finish() flushes the rest and overwrites STREAMINFO with the real count and digest, so it has to
 * come last and only once. encodeFlac runs that whole sequence for audio already in memory.
 */
#include "core/media/flac_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "core/media/output_buffer.h"
#include "core/media/sample_conversion.h"
#include "core/media/vorbis_comment.h"

namespace sondrel::media {
namespace {

enum BlockType { kStreamInfo = 0, kVorbisComment = 4, kPicture = 6 };

void writeStreamInfo(BitWriter& writer, int sampleRate, int channels, std::uint64_t samples,
                     const std::array<std::uint8_t, 16>& md5) {
  // The last block may be shorter than this minimum, as FLAC does not count it.
  writer.write(kFlacBlockSize, 16);  // minimum block size
  writer.write(kFlacBlockSize, 16);  // maximum block size
  writer.write(0, 24);               // frame sizes not given
  writer.write(0, 24);
  writer.write(static_cast<std::uint64_t>(sampleRate), 20);
  // Stored as one less than the count, so stereo is 1.
  writer.write(channels - 1, 3);
  writer.write(15, 5);  // 16 bits per sample
  writer.write(samples, 36);
  for (const std::uint8_t byte : md5) writer.write(byte, 8);
}

void writeBlockHeader(BitWriter& writer, bool last, int type, std::size_t length) {
  writer.write(last ? 1 : 0, 1);
  writer.write(type, 7);
  writer.write(length, 24);
}

constexpr std::size_t kStreamInfoAt = 8;  // after "fLaC" and the block header
constexpr std::size_t kStreamInfoSize = 34;
// A metadata block's length field has 24 bits.
constexpr std::size_t kLargestBlock = (std::size_t{1} << 24) - 1;

}  // namespace

FlacEncoder::FlacEncoder(int sampleRate, int channels, const TagRecord& tags,
                         std::size_t expectedSamples)
    : sampleRate_(sampleRate), channels_(channels), frames_(sampleRate) {
  if (channels < 1 || channels > 2) {
    throw std::invalid_argument("FLAC encoding takes 1 or 2 channels of equal length");
  }
  BitWriter writer;
  writer.bytes({'f', 'L', 'a', 'C'});
  // What a block cannot hold is left out rather than wrapping its length.
  const Bytes comment = buildVorbisComment(tags, kLargestBlock);
  Bytes picture;
  if (tags.cover) picture = buildFlacPicture(*tags.cover);
  // Settled before the comment block is written, because that block's header must already say
  // whether it is the last one.
  const bool withPicture = tags.cover && picture.size() <= kLargestBlock;
  writeBlockHeader(writer, false, kStreamInfo, kStreamInfoSize);
  // Zero samples and an empty digest hold the place; finish() replaces these 34 bytes without
  // moving anything behind them.
  writeStreamInfo(writer, sampleRate, channels, 0, {});
  writeBlockHeader(writer, !withPicture, kVorbisComment, comment.size());
  writer.bytes(comment);
  if (withPicture) {
    writeBlockHeader(writer, true, kPicture, picture.size());
    writer.bytes(picture);
  }
  out_ = writer.take();
  // Verbatim 16-bit samples bound a frame, so the file never outgrows this;
  // pages not written to are never touched.
  const std::size_t blocks = (expectedSamples + kFlacBlockSize - 1) / kFlacBlockSize;
  reserveToAppend(out_, expectedSamples * channels * 2 + blocks * 32);
  for (int c = 0; c < channels; ++c) block_[c].resize(kFlacBlockSize);
}

void FlacEncoder::add(const float* const* planes, std::size_t count) {
  for (std::size_t done = 0; done < count;) {
    // Takes what still fits in the current block: 10000 samples added to an empty encoder give two
    // full blocks and leave 1808 waiting in block_.
    const std::size_t n = std::min<std::size_t>(kFlacBlockSize - filled_, count - done);
    for (int c = 0; c < channels_; ++c) {
      std::transform(planes[c] + done, planes[c] + done + n, block_[c].begin() + filled_, toInt16);
    }
    filled_ += static_cast<int>(n);
    done += n;
    if (filled_ == kFlacBlockSize) writeBlock();
  }
}

void FlacEncoder::writeBlock() {
  const std::int32_t* planes[2] = {block_[0].data(), block_[1].data()};
  frame_.clear();
  frames_.writeFrame(frame_, frameNumber_++, planes, channels_, filled_);
  // The digest covers the converted integers, which are what a decoder gets back, not the float
  // input.
  md5_.add(planes, channels_, filled_);
  frame_.align();
  reserveToAppend(out_, frame_.size());
  out_.insert(out_.end(), frame_.data(), frame_.data() + frame_.size());
  total_ += filled_;
  filled_ = 0;
}

Bytes FlacEncoder::finish() {
  // Without audio no frame is written and the file holds metadata only.
  if (filled_ > 0) writeBlock();
  BitWriter info;
  writeStreamInfo(info, sampleRate_, channels_, total_, md5_.finish());
  const Bytes bytes = info.take();
  // Same length as the provisional copy, so the block header in front of it stays valid.
  std::copy(bytes.begin(), bytes.end(), out_.begin() + kStreamInfoAt);
  // The buffer leaves with the result, so the encoder cannot be used after this.
  return std::move(out_);
}

Bytes encodeFlac(const std::vector<std::vector<float>>& channels, int sampleRate,
                 const TagRecord& tags) {
  const int channelCount = static_cast<int>(channels.size());
  // Lengths must match because add() reads channels[0].size() samples from every plane.
  if (channelCount < 1 || channelCount > 2 ||
      (channelCount == 2 && channels[0].size() != channels[1].size())) {
    throw std::invalid_argument("FLAC encoding takes 1 or 2 channels of equal length");
  }
  FlacEncoder encoder(sampleRate, channelCount, tags, channels[0].size());
  const float* planes[2] = {};
  for (int c = 0; c < channelCount; ++c) planes[c] = channels[c].data();
  encoder.add(planes, channels[0].size());
  return encoder.finish();
}

}  // namespace sondrel::media
