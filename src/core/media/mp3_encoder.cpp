/*
 * Wraps a LAME encoder that appends constant bit rate MP3 data to a caller's buffer. configure()
 * has to succeed before encode() is called, and finalize() ends the stream and fills in the frame
 * LAME set aside at its start. encodeMp3 runs this sequence over complete channels in chunks,
 * reserving the output beforehand.
 */
#include "core/media/mp3_encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <string>

namespace sondrel::media {
namespace {

constexpr std::array kBitrates{8,  16,  24,  32,  40,  48,  64,  80,
                               96, 112, 128, 160, 192, 224, 256, 320};

// LAME's documented worst case for one call.
std::size_t worstCaseBytes(std::size_t samples) {
  return samples * 5 / 4 + 7200;
}

}  // namespace

Mp3Encoder::Mp3Encoder() : lame_(lame_init()) {
  if (!lame_) throw EncodeError("The MP3 encoder could not be started.");
}

Mp3Encoder::~Mp3Encoder() {
  lame_close(lame_);
}

void Mp3Encoder::configure(int sampleRate, int channels, int bitrate) {
  if (channels < 1 || channels > 2) throw EncodeError("MP3 files hold one or two channels.");
  // Only rates from the table pass, so an odd value is reported instead of being left to LAME.
  if (std::find(kBitrates.begin(), kBitrates.end(), bitrate) == kBitrates.end()) {
    throw EncodeError("Unsupported MP3 bit rate " + std::to_string(bitrate) + ".");
  }
  channels_ = channels;
  lame_set_in_samplerate(lame_, sampleRate);
  // Set explicitly, since LAME may otherwise choose a lower output rate and resample.
  lame_set_out_samplerate(lame_, sampleRate);
  lame_set_num_channels(lame_, channels);
  lame_set_VBR(lame_, vbr_off);
  lame_set_brate(lame_, bitrate);
  lame_set_quality(lame_, kLameQuality);
  if (lame_init_params(lame_) < 0) throw EncodeError("The MP3 encoder rejected its settings.");
}

void Mp3Encoder::encode(const float* const* planes, std::size_t count, Bytes& out) {
  std::size_t start = out.size();
  // Grows the buffer to the worst case so LAME can write straight into it, then trims it to the
  // bytes made. LAME holds samples back between calls, so a call may add nothing.
  out.resize(start + worstCaseBytes(count));
  int made = lame_encode_buffer_ieee_float(lame_, planes[0], channels_ > 1 ? planes[1] : nullptr,
                                           static_cast<int>(count), out.data() + start,
                                           static_cast<int>(out.size() - start));
  if (made < 0) throw EncodeError("MP3 encoding failed (LAME error " + std::to_string(made) + ").");
  out.resize(start + made);
}

void Mp3Encoder::finalize(Bytes& out) {
  std::size_t start = out.size();
  out.resize(start + 7200);
  // Brings out the samples LAME still holds.
  int made = lame_encode_flush(lame_, out.data() + start, 7200);
  if (made < 0) throw EncodeError("MP3 encoding failed (LAME error " + std::to_string(made) + ").");
  out.resize(start + made);
  // LAME reserved the first frame for this tag; an unfilled one would play
  // as a frame of silence.
  std::array<std::uint8_t, 2880> tag{};
  std::size_t size = lame_get_lametag_frame(lame_, tag.data(), tag.size());
  // LAME answers 0 when there is no tag and the needed size when the array is too small; neither
  // is copied. The copy goes to the very start of out, so out must hold this stream alone, with
  // nothing before its first frame.
  if (size > 0 && size <= tag.size() && size <= out.size()) {
    std::copy_n(tag.begin(), size, out.begin());
  }
}

std::size_t mp3Capacity(std::size_t samples, int sampleRate, int bitrate) {
  // Constant bit rate: the final size is known up front within a frame or two.
  return static_cast<std::size_t>(samples * (bitrate * 1000.0 / 8) / sampleRate) +
         worstCaseBytes(kMp3ChunkSamples);
}

Bytes encodeMp3(const Channels& channels, int sampleRate, int bitrate) {
  if (channels.empty()) throw EncodeError("There is no audio to encode.");
  Mp3Encoder encoder;
  encoder.configure(sampleRate, static_cast<int>(channels.size()), bitrate);
  std::size_t total = channels[0].size();
  Bytes out;
  // One second at 320 kbit/s counts as 40000 bytes, plus the worst case of one chunk, because
  // encode() enlarges the buffer by that much before trimming.
  out.reserve(mp3Capacity(total, sampleRate, bitrate));
  std::array<const float*, 2> planes{};
  for (std::size_t offset = 0; offset < total; offset += kMp3ChunkSamples) {
    // The last chunk may be shorter. The first channel's length sets the total, so the second must
    // be at least as long.
    std::size_t count = std::min(kMp3ChunkSamples, total - offset);
    for (std::size_t c = 0; c < channels.size(); ++c) planes[c] = channels[c].data() + offset;
    encoder.encode(planes.data(), count, out);
  }
  encoder.finalize(out);
  return out;
}

}  // namespace sondrel::media
