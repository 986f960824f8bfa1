#pragma once
// An audio file held in memory, opened by FFmpeg's demuxers: only the
// containers we download are read, and nothing the file names is opened.

#include <cstdint>
#include <memory>
#include <string>

#include "core/media/bytes.h"

struct AVFormatContext;
struct AVIOContext;

namespace sondrel::media {

// FFmpeg's text for an error code.
std::string errorText(int code);

class AudioContainer {
 public:
  // Reads the container's head and stream details. `file` must outlive the
  // container. Raises DecodeError for what cannot be read.
  explicit AudioContainer(const Bytes& file);
  ~AudioContainer();
  AudioContainer(const AudioContainer&) = delete;
  AudioContainer& operator=(const AudioContainer&) = delete;

  AVFormatContext* format() const { return format_.get(); }

 private:
  // The file is already in memory (read through the host), so FFmpeg reads
  // it from there instead of opening a path.
  struct Reader {
    const Bytes* bytes;
    std::int64_t position = 0;
    static int read(void* opaque, std::uint8_t* out, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);
  };
  struct IoDeleter {
    void operator()(AVIOContext* io) const;
  };
  struct FormatDeleter {
    void operator()(AVFormatContext* format) const;
  };

  Reader reader_;
  // Declared after the reader and before the format, which reads through it.
  std::unique_ptr<AVIOContext, IoDeleter> io_;
  std::unique_ptr<AVFormatContext, FormatDeleter> format_;
};

}  // namespace sondrel::media
