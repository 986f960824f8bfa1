#pragma once
// Decoded audio on its way from the decoding thread to the encoder worker, a
// chunk at a time. At most a few chunks wait, so a whole track never sits in
// memory as PCM; chunks are moved across, never copied.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/media/audio_decoder.h"

namespace sondrel::media {

class SampleStream {
 public:
  explicit SampleStream(std::size_t depth = 2) : depth_(depth) {}

  // Waits while the queue is full. False once the reader has given up.
  bool push(Channels chunk) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return abandoned_ || chunks_.size() < depth_; });
    if (abandoned_) return false;
    chunks_.push_back(std::move(chunk));
    changed_.notify_all();
    return true;
  }

  // No more chunks; `complete` is false when decoding failed partway.
  void end(bool complete) {
    std::lock_guard lock(mutex_);
    ended_ = true;
    complete_ = complete;
    changed_.notify_all();
  }

  // The next chunk, or nothing at the end. Throws when decoding failed; the
  // caller reports the decoder's own message, not this one.
  std::optional<Channels> pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_ || !chunks_.empty(); });
    if (chunks_.empty()) {
      if (!complete_) throw std::runtime_error("The audio could not be decoded.");
      return std::nullopt;
    }
    Channels chunk = std::move(chunks_.front());
    chunks_.pop_front();
    changed_.notify_all();
    return chunk;
  }

  // The length per channel the decoder expects, 0 when unknown; set before
  // the first chunk.
  std::atomic<std::size_t> expectedSamples = 0;

  // A chunk the reader has finished with, kept for the decoder to fill again.
  void giveBack(Channels chunk) {
    std::lock_guard lock(mutex_);
    if (spares_.size() < depth_ + 1) spares_.push_back(std::move(chunk));
  }

  // A used chunk to fill again, or an empty one.
  Channels spare() {
    std::lock_guard lock(mutex_);
    if (spares_.empty()) return {};
    Channels chunk = std::move(spares_.back());
    spares_.pop_back();
    return chunk;
  }

  // The reader stops; pushes fail from now on and the queued chunks are freed.
  void abandon() {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    chunks_.clear();
    spares_.clear();
    changed_.notify_all();
  }

 private:
  std::size_t depth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Channels> chunks_;
  std::vector<Channels> spares_;
  bool ended_ = false;
  bool complete_ = false;
  bool abandoned_ = false;
};

}  // namespace sondrel::media
