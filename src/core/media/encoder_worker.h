#pragma once
// The one background thread that does all MP3, FLAC and WAV encoding. It
// takes request messages in order and answers each with one reply; sample
// and file buffers are moved in and out, never copied.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/media/audio_decoder.h"
#include "core/media/sample_stream.h"
#include "core/media/tag_record.h"

namespace sondrel::media {

struct EncodeRequest {
  std::int64_t id = 0;
  std::string format;  // "mp3", "flac" or "wav"
  Channels channels;   // 1 or 2 planar arrays of equal length
  int sampleRate = 0;
  int bitrate = 320;  // kbit/s, read by MP3 only
  TagRecord tags;
  // When set, the audio arrives here while it is decoded instead of in
  // `channels`; every chunk but the last holds kMp3ChunkSamples per channel.
  std::shared_ptr<SampleStream> stream = nullptr;
};

struct EncodeReply {
  std::int64_t id = 0;
  std::optional<Bytes> bytes;
  std::optional<std::string> error;
};

// Encodes one request on the calling thread; failures become the reply's error.
EncodeReply encodeRequest(EncodeRequest request);

class EncoderWorker {
 public:
  // `onReply` runs on the worker thread.
  explicit EncoderWorker(std::function<void(EncodeReply)> onReply);
  // Finishes the requests already posted, then stops the thread.
  ~EncoderWorker();
  EncoderWorker(const EncoderWorker&) = delete;
  EncoderWorker& operator=(const EncoderWorker&) = delete;

  void post(EncodeRequest request);

 private:
  void work();

  std::function<void(EncodeReply)> onReply_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<EncodeRequest> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace sondrel::media
