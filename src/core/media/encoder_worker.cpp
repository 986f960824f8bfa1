#include "core/media/encoder_worker.h"

#include <array>
#include <exception>
#include <utility>

#include "core/media/flac_encoder.h"
#include "core/media/id3_tag.h"
#include "core/media/mp3_encoder.h"
#include "core/media/wav_writer.h"

namespace sondrel::media {
namespace {

std::array<const float*, 2> planesOf(const Channels& chunk) {
  std::array<const float*, 2> planes{};
  for (std::size_t c = 0; c < chunk.size() && c < planes.size(); ++c) planes[c] = chunk[c].data();
  return planes;
}

// Runs `use` on each chunk after `first`, handing each back for reuse.
template <class F>
void forEachChunk(SampleStream& stream, Channels first, F use) {
  std::optional<Channels> chunk = std::move(first);
  do {
    use(*chunk);
    stream.giveBack(std::move(*chunk));
  } while ((chunk = stream.pop()));
}

// Encodes each chunk as it comes, so only a few of them are held at a time.
// Outputs are sized by the length the decoder expects (only a plausible
// one); without one they grow with what is decoded.
Bytes encodeStream(const EncodeRequest& request) {
  SampleStream& stream = *request.stream;
  std::optional<Channels> first = stream.pop();
  if (!first || first->empty()) throw EncodeError("There is no audio to encode.");
  const int channels = static_cast<int>(first->size());
  if (request.format == "wav") {
    WavWriter writer(request.sampleRate, channels, request.tags, buildId3Tag(request.tags),
                     stream.expectedSamples);
    forEachChunk(stream, std::move(*first), [&](const Channels& chunk) {
      writer.add(planesOf(chunk).data(), chunk[0].size());
    });
    return writer.finish();
  }
  if (request.format == "flac") {
    FlacEncoder encoder(request.sampleRate, channels, request.tags, stream.expectedSamples);
    forEachChunk(stream, std::move(*first), [&](const Channels& chunk) {
      encoder.add(planesOf(chunk).data(), chunk[0].size());
    });
    return encoder.finish();
  }
  Mp3Encoder encoder;
  encoder.configure(request.sampleRate, channels, request.bitrate);
  Bytes out;
  out.reserve(mp3Capacity(stream.expectedSamples, request.sampleRate, request.bitrate));
  forEachChunk(stream, std::move(*first), [&](const Channels& chunk) {
    encoder.encode(planesOf(chunk).data(), chunk[0].size(), out);
  });
  encoder.finalize(out);
  return out;
}

}  // namespace

EncodeReply encodeRequest(EncodeRequest request) {
  EncodeReply reply{request.id, std::nullopt, std::nullopt};
  try {
    if (request.stream) {
      reply.bytes = encodeStream(request);
    } else if (request.format == "flac") {
      reply.bytes = encodeFlac(request.channels, request.sampleRate, request.tags);
    } else if (request.format == "wav") {
      reply.bytes =
          encodeWav(request.channels, request.sampleRate, request.tags, buildId3Tag(request.tags));
    } else {
      reply.bytes = encodeMp3(request.channels, request.sampleRate, request.bitrate);
    }
  } catch (const std::exception& error) {
    reply.error = error.what();
  } catch (...) {
    // No text: the caller reports its own.
  }
  // The decoder must not wait for a reader that has stopped.
  if (request.stream && !reply.bytes) request.stream->abandon();
  return reply;
}

EncoderWorker::EncoderWorker(std::function<void(EncodeReply)> onReply)
    : onReply_(std::move(onReply)), thread_([this] { work(); }) {}

EncoderWorker::~EncoderWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void EncoderWorker::post(EncodeRequest request) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(request));
  }
  wake_.notify_one();
}

void EncoderWorker::work() {
  while (true) {
    EncodeRequest request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    // The samples are freed here, before the reply goes out.
    EncodeReply reply = encodeRequest(std::move(request));
    onReply_(std::move(reply));
  }
}

}  // namespace sondrel::media
