#include "core/media/audio_decoder.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "core/media/audio_container.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace sondrel::media {
namespace {

// Decoded length per byte of input, at the output rate, beyond which a file
// is taken as damaged: real audio, even digital silence, stays far below.
constexpr double kMostSamplesPerByte = 1024;
// Whatever its size, a file may hold this much.
constexpr double kLeastAllowedSeconds = 600;
// A stated length is believed, to size outputs by, only up to this many
// samples per byte of input (well above real audio even at low bit rates)
// and this long; beyond, outputs grow with what is decoded.
constexpr double kPlausibleSamplesPerByte = 16;
constexpr double kLongestBelieved = 3600;

struct CodecDeleter {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct ResamplerDeleter {
  void operator()(SwrContext* swr) const { swr_free(&swr); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Converts decoded frames to planar float at the target rate and hands the
// kept channels on in chunks of `chunkSamples`, the last one shorter.
class Converter {
 public:
  Converter(const ChunkSink& sink, int keep, int rate, std::size_t chunkSamples,
            std::size_t expected, std::size_t mostSamples)
      : sink_(sink),
        keep_(keep),
        rate_(rate),
        chunkSamples_(chunkSamples),
        expected_(expected),
        mostSamples_(mostSamples) {}

  void push(AVFrame* frame) {
    if (!swr_) open(frame);
    if (frame->ch_layout.nb_channels != channels_ || frame->format != format_ ||
        frame->sample_rate != inputRate_) {
      throw DecodeError("The audio changes its format partway through.");
    }
    convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
  }

  // Drains what the resampler still holds and hands on the last chunk.
  void finish() {
    if (!swr_) return;
    convert(nullptr, 0);
    if (!chunk_[0].empty()) sink_.take(std::move(chunk_));
  }

  int sourceChannels() const { return channels_; }
  std::size_t total() const { return total_; }

 private:
  void open(AVFrame* frame) {
    channels_ = frame->ch_layout.nb_channels;
    format_ = frame->format;
    inputRate_ = frame->sample_rate;
    if (channels_ <= 0 || inputRate_ <= 0) throw DecodeError("The audio stream is damaged.");
    if (inputRate_ < kLowestInputRate || inputRate_ > kHighestInputRate) {
      throw DecodeError("The audio's sample rate of " + std::to_string(inputRate_) +
                        " Hz is not supported.");
    }
    SwrContext* swr = nullptr;
    int status =
        swr_alloc_set_opts2(&swr, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, rate_, &frame->ch_layout,
                            static_cast<AVSampleFormat>(format_), inputRate_, 0, nullptr);
    swr_.reset(swr);
    if (status < 0 || (status = swr_init(swr)) < 0) {
      throw DecodeError("The audio could not be resampled (" + errorText(status) + ").");
    }
    kept_ = std::min(keep_, channels_);
    startChunk();
    spare_.resize(channels_ - kept_);
  }

  // A chunk grows a frame at a time past its size, so it is made with room
  // for one more frame and does not move as it fills.
  void startChunk() {
    chunk_ = sink_.spare ? sink_.spare() : Channels{};
    chunk_.resize(kept_);
    for (auto& plane : chunk_) plane.clear();
    std::size_t room = std::min(chunkSamples_, expected_ > 0 ? expected_ : kUnknownLength);
    for (auto& plane : chunk_) plane.reserve(room + kFrameSlack);
  }

  void convert(const std::uint8_t** input, int count) {
    while (true) {
      int room = swr_get_out_samples(swr_.get(), count);
      if (room <= 0) return;
      std::vector<std::uint8_t*> planes(channels_);
      std::size_t start = chunk_[0].size();
      for (int c = 0; c < kept_; ++c) {
        auto& plane = chunk_[c];
        plane.resize(start + room);
        planes[c] = reinterpret_cast<std::uint8_t*>(plane.data() + start);
      }
      for (std::size_t c = 0; c < spare_.size(); ++c) {
        spare_[c].resize(room);
        planes[kept_ + c] = reinterpret_cast<std::uint8_t*>(spare_[c].data());
      }
      int made = swr_convert(swr_.get(), planes.data(), room, input, count);
      if (made < 0) {
        throw DecodeError("The audio could not be resampled (" + errorText(made) + ").");
      }
      for (auto& plane : chunk_) plane.resize(start + made);
      total_ += made;
      if (total_ > mostSamples_) {
        throw DecodeError("The audio is damaged: it claims far more than its file can hold.");
      }
      handOnFullChunks();
      // Input is consumed by the first call; draining repeats until empty.
      if (input || made == 0) return;
    }
  }

  void handOnFullChunks() {
    while (chunk_[0].size() >= chunkSamples_) {
      Channels full = std::move(chunk_);
      startChunk();
      for (int c = 0; c < kept_; ++c) {
        chunk_[c].assign(full[c].begin() + chunkSamples_, full[c].end());
        full[c].resize(chunkSamples_);
      }
      sink_.take(std::move(full));
    }
  }

  static constexpr std::size_t kFrameSlack = 16384;
  static constexpr std::size_t kUnknownLength = std::size_t{1} << 20;

  const ChunkSink& sink_;
  int keep_;
  int rate_;
  std::size_t chunkSamples_;
  std::size_t expected_;
  std::size_t mostSamples_;
  std::unique_ptr<SwrContext, ResamplerDeleter> swr_;
  int channels_ = 0;
  int kept_ = 0;
  int format_ = -1;
  int inputRate_ = 0;
  std::size_t total_ = 0;
  Channels chunk_;
  Channels spare_;
};

// The stated length per channel at `rate`, when the file's size makes it
// plausible; else 0.
std::size_t expectedSamples(const AVFormatContext* format, const AVStream* stream, int rate,
                            std::size_t bytes) {
  double seconds = 0;
  if (stream->duration > 0) {
    seconds = stream->duration * av_q2d(stream->time_base);
  } else if (format->duration > 0) {
    seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  }
  double samples = seconds * rate * 1.01 + 4096;
  double plausible = static_cast<double>(bytes) * kPlausibleSamplesPerByte * rate / kDecodeRate;
  if (seconds <= 0 || seconds > kLongestBelieved || samples > plausible) return 0;
  return static_cast<std::size_t>(samples);
}

// How much audio per channel a file of `bytes` may decode to at `rate`.
std::size_t mostSamples(std::size_t bytes, int rate) {
  double bySize = static_cast<double>(bytes) * kMostSamplesPerByte * rate / kDecodeRate;
  return static_cast<std::size_t>(std::max(bySize, kLeastAllowedSeconds * rate));
}

}  // namespace

int decodeAudioChunks(const Bytes& file, std::size_t chunkSamples, const ChunkSink& sink,
                      int keepChannels, int sampleRate) {
  AudioContainer container(file);
  AVFormatContext* format = container.format();

  const AVCodec* codec = nullptr;
  int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (index == AVERROR_STREAM_NOT_FOUND) throw DecodeError("The file has no audio stream.");
  if (index < 0 || !codec) throw DecodeError("The file's audio codec is not supported.");
  AVStream* stream = format->streams[index];
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  }

  std::unique_ptr<AVCodecContext, CodecDeleter> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
    throw DecodeError("Not enough memory to decode the audio.");
  }
  // Timestamps and the skip-samples side data are read in the stream's time base.
  decoder->pkt_timebase = stream->time_base;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    throw DecodeError("The file's audio codec is not supported.");
  }

  const std::size_t expected = expectedSamples(format, stream, sampleRate, file.size());
  if (sink.expect) sink.expect(expected);
  Converter converter(sink, keepChannels, sampleRate, std::max<std::size_t>(chunkSamples, 1),
                      expected, mostSamples(file.size(), sampleRate));

  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  if (!packet || !frame) throw DecodeError("Not enough memory to decode the audio.");

  int lastError = 0;
  auto drain = [&] {
    while (true) {
      int status = avcodec_receive_frame(decoder.get(), frame.get());
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
      if (status < 0) {
        lastError = status;
        return;
      }
      converter.push(frame.get());
      av_frame_unref(frame.get());
    }
  };

  while (true) {
    int status = av_read_frame(format, packet.get());
    if (status == AVERROR_EOF) break;
    if (status < 0) {
      // A damaged tail ends the audio where it breaks, as players do.
      lastError = status;
      break;
    }
    if (packet->stream_index == index) {
      // A damaged packet is skipped; the rest of the file still plays.
      int sent = avcodec_send_packet(decoder.get(), packet.get());
      if (sent < 0 && sent != AVERROR(EAGAIN)) lastError = sent;
      drain();
    }
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  converter.finish();

  if (converter.total() == 0) {
    if (lastError < 0) {
      throw DecodeError("The audio could not be decoded (" + errorText(lastError) + ").");
    }
    throw DecodeError("The file holds no audio.");
  }
  return converter.sourceChannels();
}

DecodedAudio decodeAudio(const Bytes& file, int keepChannels, int sampleRate) {
  DecodedAudio out;
  out.sampleRate = sampleRate;
  // One chunk of the whole file, sized by the length the container states.
  ChunkSink keep{{}, [&out](Channels chunk) { out.channels = std::move(chunk); }, {}};
  out.sourceChannels = decodeAudioChunks(file, std::numeric_limits<std::size_t>::max(), keep,
                                         keepChannels, sampleRate);
  return out;
}

}  // namespace sondrel::media
