#pragma once
// Turns a downloaded audio file into the saved file's bytes: a re-tagged M4A,
// or the decoded audio encoded as MP3, FLAC or WAV by the encoder worker.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/media/audio_probe.h"
#include "core/media/encoder_worker.h"
#include "core/media/tag_record.h"
#include "core/runtime/serial.h"
#include "core/runtime/task.h"
#include "host/host.h"

namespace sondrel::media {

struct EncodeResult {
  Bytes bytes;      // the whole output file
  std::string ext;  // "mp3", "m4a", "flac" or "wav", without a dot
  // What the source held; none when it could not be told.
  std::optional<SourceQuality> source;
};

inline constexpr const char* kEncodingFailed = "encoding failed";

// One per app, made on the app loop it is used from: every caller's encodes
// share its chain, so files are read, decoded and encoded one at a time.
class TrackEncoder {
 public:
  explicit TrackEncoder(Host& host);
  ~TrackEncoder();
  TrackEncoder(const TrackEncoder&) = delete;
  TrackEncoder& operator=(const TrackEncoder&) = delete;

  // Runs after every earlier call has finished, successfully or not. Fails
  // with the host's, the decoder's or the tag rewriter's message, or the
  // worker's ("encoding failed" when it gave none).
  Task<EncodeResult> encodeTrack(std::string sourcePath, TagRecord tags,
                                 std::string format = "mp3");

 private:
  struct Pending;

  Task<EncodeResult> encodeNow(std::string sourcePath, TagRecord tags, std::string format);
  // Shared, so that waiting for it through a Future does not copy the file.
  Task<std::shared_ptr<Bytes>> askWorker(std::string format, std::shared_ptr<SampleStream> stream,
                                         TagRecord tags);

  Host& host_;
  Serial serial_;
  std::int64_t nextId_ = 0;
  std::shared_ptr<Pending> pending_;
  // Last, so it is stopped before the rest goes away.
  std::unique_ptr<EncoderWorker> worker_;
};

}  // namespace sondrel::media
