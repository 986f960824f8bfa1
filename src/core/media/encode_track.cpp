#include "core/media/encode_track.h"

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <exception>
#include <utility>

#include "core/media/id3_tag.h"
#include "core/media/mp3_encoder.h"
#include "core/media/mp4_tagging.h"
#include "core/runtime/blocking.h"
#include "core/runtime/future.h"

namespace sondrel::media {
namespace {

// Thrown out of the decoder when the worker has stopped reading; its reply
// carries the failure.
struct ReaderGone {};

void decodeInto(const Bytes& source, SampleStream& stream) {
  try {
    ChunkSink sink{[&stream](std::size_t expected) { stream.expectedSamples = expected; },
                   [&stream](Channels chunk) {
                     if (!stream.push(std::move(chunk))) throw ReaderGone{};
                   },
                   [&stream] { return stream.spare(); }};
    decodeAudioChunks(source, kMp3ChunkSamples, sink);
    stream.end(true);
  } catch (const ReaderGone&) {
  } catch (...) {
    stream.end(false);
    throw;
  }
}

// Only for the label beside the saved file: a source the probe cannot read
// still goes to the decoder, which says what is wrong with it.
std::optional<SourceQuality> qualityOf(const Bytes& source) {
  try {
    return probeAudio(source);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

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
  std::optional<SourceQuality> quality = co_await offload([source] { return qualityOf(*source); });
  if (format == "m4a" && isMp4(*source)) {
    Bytes tagged = co_await offload(
        [source = std::move(source), tags = std::move(tags)] { return tagMp4(*source, tags); });
    co_return EncodeResult{std::move(tagged), "m4a", std::move(quality)};
  }
  // The worker makes MP3 of anything but FLAC and WAV; the extension says so too.
  std::string target = format == "flac" || format == "wav" ? format : "mp3";
  // The worker encodes each chunk while the next one is decoded, so the whole
  // track is never held as PCM.
  auto stream = std::make_shared<SampleStream>();
  Future<std::shared_ptr<Bytes>> encoded = spawn(askWorker(target, stream, tags));
  std::exception_ptr decodeFailure;
  try {
    // The source bytes go with the decoding job and are freed when it ends.
    co_await offload([source = std::move(source), stream] { decodeInto(*source, *stream); });
  } catch (...) {
    decodeFailure = std::current_exception();
  }
  // The worker's reply is awaited even when decoding failed, so that the
  // next encode finds it idle.
  std::shared_ptr<Bytes> file;
  try {
    file = co_await encoded.wait();
  } catch (...) {
    if (!decodeFailure) throw;
  }
  if (decodeFailure) std::rethrow_exception(decodeFailure);
  if (target != "mp3") co_return EncodeResult{std::move(*file), target, std::move(quality)};
  // The worker leaves room for a tag in front, usually enough for it to go
  // in without another buffer; otherwise one of the exact size.
  Bytes tag = buildId3Tag(tags);
  if (file->capacity() - file->size() < tag.size()) {
    tag.reserve(tag.size() + file->size());
    tag.insert(tag.end(), file->begin(), file->end());
    co_return EncodeResult{std::move(tag), "mp3", std::move(quality)};
  }
  file->insert(file->begin(), tag.begin(), tag.end());
  co_return EncodeResult{std::move(*file), "mp3", std::move(quality)};
}

Task<std::shared_ptr<Bytes>> TrackEncoder::askWorker(std::string format,
                                                     std::shared_ptr<SampleStream> stream,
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
  EncodeRequest request{nextId_++,       std::move(format), {}, kDecodeRate, 320,
                        std::move(tags), std::move(stream)};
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
  if (reply.bytes) co_return std::make_shared<Bytes>(std::move(*reply.bytes));
  throw EncodeError(reply.error && !reply.error->empty() ? *reply.error : kEncodingFailed);
}

}  // namespace sondrel::media
