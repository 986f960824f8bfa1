#include "core/media/encode_track.h"

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <utility>

#include "core/media/id3_tag.h"
#include "core/media/mp3_encoder.h"
#include "core/media/mp4_tagging.h"
#include "core/runtime/blocking.h"

namespace sondrel::media {

// Callers waiting for the worker, by request id. Touched on the app thread only.
struct TrackEncoder::Pending {
  asio::any_io_executor executor;
  std::map<std::int64_t, std::function<void(EncodeReply)>> waiters;

  void route(EncodeReply reply) {
    auto found = waiters.find(reply.id);
    if (found == waiters.end()) return;
    auto waiter = std::move(found->second);
    waiters.erase(found);
    waiter(std::move(reply));
  }
};

TrackEncoder::TrackEncoder(Host& host) : host_(host), pending_(std::make_shared<Pending>()) {
  pending_->executor = AppLoop::current().executor();
}

TrackEncoder::~TrackEncoder() = default;

Task<EncodeResult> TrackEncoder::encodeTrack(std::string sourcePath, TagRecord tags,
                                             std::string format) {
  return serial_.run([this, sourcePath = std::move(sourcePath), tags = std::move(tags),
                      format = std::move(format)]() mutable {
    return encodeNow(std::move(sourcePath), std::move(tags), std::move(format));
  });
}

Task<EncodeResult> TrackEncoder::encodeNow(std::string sourcePath, TagRecord tags,
                                           std::string format) {
  auto source = std::make_shared<const Bytes>(co_await host_.readFile(std::move(sourcePath)));
  if (format == "m4a" && isMp4(*source)) {
    Bytes tagged = co_await offload(
        [source = std::move(source), tags = std::move(tags)] { return tagMp4(*source, tags); });
    co_return EncodeResult{std::move(tagged), "m4a"};
  }
  // The worker makes MP3 of anything but FLAC and WAV; the extension says so too.
  std::string target = format == "flac" || format == "wav" ? format : "mp3";
  // The source bytes go with the decoding job and are freed when it ends.
  DecodedAudio audio =
      co_await offload([source = std::move(source)] { return decodeAudio(*source); });
  if (target != "mp3") {
    Bytes file =
        co_await askWorker(target, std::move(audio.channels), audio.sampleRate, std::move(tags));
    co_return EncodeResult{std::move(file), target};
  }
  Bytes file = buildId3Tag(tags);
  Bytes mp3 =
      co_await askWorker(target, std::move(audio.channels), audio.sampleRate, std::move(tags));
  file.insert(file.end(), mp3.begin(), mp3.end());
  co_return EncodeResult{std::move(file), "mp3"};
}

Task<Bytes> TrackEncoder::askWorker(std::string format, Channels channels, int sampleRate,
                                    TagRecord tags) {
  if (!worker_) {
    std::weak_ptr<Pending> weak = pending_;
    worker_ =
        std::make_unique<EncoderWorker>([weak, executor = pending_->executor](EncodeReply reply) {
          asio::post(executor, [weak, reply = std::move(reply)]() mutable {
            if (auto pending = weak.lock()) pending->route(std::move(reply));
          });
        });
  }
  EncodeRequest request{nextId_++, std::move(format), std::move(channels), sampleRate,
                        320,       std::move(tags)};
  EncodeReply reply =
      co_await asio::async_initiate<const asio::use_awaitable_t<>&, void(EncodeReply)>(
          [](auto handler, std::shared_ptr<Pending> pending, EncoderWorker* worker,
             EncodeRequest request) {
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            pending->waiters[request.id] = [shared](EncodeReply reply) {
              (*shared)(std::move(reply));
            };
            worker->post(std::move(request));
          },
          asio::use_awaitable, pending_, worker_.get(), std::move(request));
  if (reply.bytes) co_return std::move(*reply.bytes);
  throw EncodeError(reply.error && !reply.error->empty() ? *reply.error : kEncodingFailed);
}

}  // namespace sondrel::media
