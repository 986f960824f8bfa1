#include "core/media/encoder_worker.h"

#include <exception>
#include <utility>

#include "core/media/flac_encoder.h"
#include "core/media/id3_tag.h"
#include "core/media/mp3_encoder.h"
#include "core/media/wav_writer.h"

namespace sondrel::media {

EncodeReply encodeRequest(EncodeRequest request) {
  EncodeReply reply{request.id, std::nullopt, std::nullopt};
  try {
    if (request.format == "flac") {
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
