/*
 * Turns one block of samples into a finished FLAC frame. writeFrame analyses the channels, and for
 * stereo also their difference and average, picks the pair with the lowest estimated cost, then
 * writes header, subframes and CRC-16. writeSubframe makes its own last choice between constant,
 * verbatim and fixed-predictor coding. The analyses point into buffers owned by the FrameEncoder,
 * so they are used up before the next block is coded.
 */
#include "core/media/flac_frame.h"

#include <utility>

#include "core/media/flac_crc.h"

namespace sondrel::media {

Bytes frameNumberBytes(std::uint64_t value) {
  if (value < 128) return {static_cast<std::uint8_t>(value)};
  // n bytes carry 5n + 1 bits of the value: 11 bits in two bytes, 36 bits in seven.
  int n = 2;
  while (value >= (std::uint64_t{1} << (5 * n + 1))) ++n;
  Bytes out;
  // The lead byte has n one bits, a zero, then the top bits of the value; the other bytes carry
  // six bits each. 300 gives n = 2 and the bytes 0xC4 0xAC.
  out.push_back(static_cast<std::uint8_t>(((0xFF00 >> n) & 0xFF) | (value >> (6 * (n - 1)))));
  for (int i = n - 2; i >= 0; --i) {
    out.push_back(static_cast<std::uint8_t>(0x80 | ((value >> (6 * i)) & 0x3F)));
  }
  return out;
}

int sampleRateCode(int sampleRate) {
  // The order matters, since a rate's position plus one is its code: 88200 is 1 and 44100 is 9.
  constexpr int rates[] = {88200, 176400, 192000, 8000,  16000, 22050,
                           24000, 32000,  44100,  48000, 96000};
  for (int i = 0; i < 11; ++i) {
    if (rates[i] == sampleRate) return i + 1;
  }
  return 0;
}

void writeSubframe(BitWriter& writer, const std::int32_t* samples, int n, int bitsPerSample,
                   const SubframeAnalysis& analysis) {
  // Cuts a sign-extended value to its two's complement field, so -1 in 16 bits becomes 0xFFFF.
  const std::uint64_t mask = (std::uint64_t{1} << bitsPerSample) - 1;
  if (analysis.constant) {
    writer.write(0b00000000, 8);
    writer.write(static_cast<std::uint64_t>(samples[0]) & mask, bitsPerSample);
    return;
  }
  const auto& coding = analysis.coding;
  const auto raw = static_cast<std::uint64_t>(n) * bitsPerSample;
  // The estimate leaves out the unpredicted first samples, so they are added here. When prediction
  // saves nothing over the plain samples, they are stored verbatim, which bounds the size of a
  // subframe.
  if (coding.bits + static_cast<std::uint64_t>(coding.order) * bitsPerSample >= raw) {
    writer.write(0b00000010, 8);
    for (int i = 0; i < n; ++i)
      writer.write(static_cast<std::uint64_t>(samples[i]) & mask, bitsPerSample);
    return;
  }
  // The order sits in the low bits of the subframe type, and the last bit says there are no wasted
  // bits: order 2 gives 0x14.
  writer.write((0b001000 | coding.order) << 1, 8);
  for (int i = 0; i < coding.order; ++i) {
    writer.write(static_cast<std::uint64_t>(samples[i]) & mask, bitsPerSample);
  }
  writer.write(0, 2);  // Rice coding with 4-bit parameters
  writer.write(coding.partitionOrder, 4);
  const int partitions = 1 << coding.partitionOrder;
  const int length = n >> coding.partitionOrder;
  const std::int32_t* residual = coding.residual;
  for (int j = 0; j < partitions; ++j) {
    const int k = coding.params[j];
    writer.write(k, 4);
    // The first partition is shorter by the samples already written as they are: with 4096
    // samples, partition order 3 and predictor order 2 it holds 510 residuals, the others 512.
    const int count = j == 0 ? length - coding.order : length;
    writer.rice(residual, count, k);
    residual += count;
  }
}

FrameEncoder::FrameEncoder(int sampleRate) : rateCode_(sampleRateCode(sampleRate)) {
  // Side and mid are written into these without a bounds check, so a block may not exceed
  // kFlacBlockSize.
  for (auto& channel : derived_) channel.resize(kFlacBlockSize);
}

void FrameEncoder::writeHeader(BitWriter& writer, std::uint64_t frameNumber, ChannelLayout layout,
                               int n) {
  const std::size_t start = writer.size();
  const bool full = n == kFlacBlockSize;
  writer.write(0xFFF8, 16);
  // Code 12 stands for 4096 samples; code 7 announces a 16-bit size minus one, which has to come
  // after the frame number.
  writer.write(full ? 12 : 7, 4);
  writer.write(rateCode_, 4);
  writer.write(static_cast<int>(layout), 4);
  writer.write(4, 3);  // 16 bits per sample
  writer.write(0, 1);
  writer.bytes(frameNumberBytes(frameNumber));
  if (!full) writer.write(n - 1, 16);
  writer.align();
  writer.write(flacCrc8(writer.data() + start, writer.size() - start), 8);
}

void FrameEncoder::writeFrame(BitWriter& writer, std::uint64_t frameNumber,
                              const std::int32_t* const* channels, int channelCount, int n) {
  writer.align();
  const std::size_t start = writer.size();
  if (channelCount == 1) {
    const auto& analysis = analysers_[0].analyseSubframe(channels[0], n);
    writeHeader(writer, frameNumber, ChannelLayout::mono, n);
    writeSubframe(writer, channels[0], n, 16, analysis);
  } else {
    const std::int32_t* left = channels[0];
    const std::int32_t* right = channels[1];
    std::int32_t* side = derived_[0].data();
    std::int32_t* mid = derived_[1].data();
    for (int i = 0; i < n; ++i) {
      // The difference of two 16-bit values needs 17 bits, up to 65535 in size. The bit lost in
      // mid equals the lowest bit of side, so 5 and 2 (side 3, mid 3) can be restored exactly.
      side[i] = left[i] - right[i];
      mid[i] = (left[i] + right[i]) >> 1;
    }
    // One analyser for each signal, because all four results must stay valid until the chosen two
    // are written.
    const auto& l = analysers_[0].analyseSubframe(left, n);
    const auto& r = analysers_[1].analyseSubframe(right, n);
    const auto& s = analysers_[2].analyseSubframe(side, n);
    const auto& m = analysers_[3].analyseSubframe(mid, n);

    struct Candidate {
      ChannelLayout layout;
      std::uint64_t cost;
      std::pair<const std::int32_t*, const SubframeAnalysis*> first, second;
      int firstBits, secondBits;
    };
    const Candidate candidates[] = {
        {ChannelLayout::leftRight, l.bits + r.bits, {left, &l}, {right, &r}, 16, 16},
        {ChannelLayout::leftSide, l.bits + s.bits, {left, &l}, {side, &s}, 16, 17},
        {ChannelLayout::sideRight, s.bits + r.bits, {side, &s}, {right, &r}, 17, 16},
        {ChannelLayout::midSide, m.bits + s.bits, {mid, &m}, {side, &s}, 16, 17},
    };
    const Candidate* best = &candidates[0];
    for (const auto& candidate : candidates) {
      // A tie keeps the earlier layout. With identical channels side is constant and costs 0, so
      // left/side wins over coding the same signal twice.
      if (candidate.cost < best->cost) best = &candidate;
    }
    writeHeader(writer, frameNumber, best->layout, n);
    writeSubframe(writer, best->first.first, n, best->firstBits, *best->first.second);
    writeSubframe(writer, best->second.first, n, best->secondBits, *best->second.second);
  }
  // The last subframe can end inside a byte; the padding belongs to the frame and is covered by
  // the CRC-16.
  writer.align();
  writer.write(flacCrc16(writer.data() + start, writer.size() - start), 16);
}

}  // namespace sondrel::media
