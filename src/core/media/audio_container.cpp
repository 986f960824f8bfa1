/*
 * Opens an audio file held in memory through FFmpeg. The constructor builds an I/O context whose
 * callbacks read and seek in the caller's bytes, then opens the container on it and reads the
 * stream information; a failure at any step throws DecodeError. Only a pointer to the bytes is
 * kept, so they must outlive the container, and the I/O context holds the address of reader_, so
 * the object must stay where it was built.
 */
#include "core/media/audio_container.h"

#include <algorithm>
#include <cstring>

#include "core/media/audio_decoder.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace sondrel::media {
namespace {

constexpr int kIoBufferSize = 64 * 1024;

// FFmpeg's names of the demuxers we read; a name list such as
// "mov,mp4,m4a,3gp,3g2,mj2" is let through by any of its names.
constexpr const char* kAcceptedContainers = "mov,matroska,ogg,mp3,flac,wav";

// Installed as io_open, which FFmpeg calls when a demuxer wants a further resource; the demuxer
// then gets a permission error.
int refuseToOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

}  // namespace

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Hands out at most what is left: with 10 bytes left and 65536 asked for it returns 10, and the
// next call returns AVERROR_EOF, which FFmpeg expects at the end instead of 0.
int AudioContainer::Reader::read(void* opaque, std::uint8_t* out, int size) {
  auto* self = static_cast<Reader*>(opaque);
  auto left = static_cast<std::int64_t>(self->bytes->size()) - self->position;
  if (left <= 0) return AVERROR_EOF;
  int count = static_cast<int>(std::min<std::int64_t>(left, size));
  std::memcpy(out, self->bytes->data() + self->position, count);
  self->position += count;
  return count;
}

std::int64_t AudioContainer::Reader::seek(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<Reader*>(opaque);
  auto size = static_cast<std::int64_t>(self->bytes->size());
  // FFmpeg may add AVSEEK_FORCE to whence as a flag, so it is masked off before comparing.
  // AVSEEK_SIZE asks for the total length and leaves the position alone.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += self->position;
      break;
    case SEEK_END:
      offset += size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  // The end itself is a valid position, where the next read reports end of file. A refused seek
  // changes nothing, so position stays between 0 and size, as read needs.
  if (offset < 0 || offset > size) return AVERROR(EINVAL);
  self->position = offset;
  return offset;
}

void AudioContainer::IoDeleter::operator()(AVIOContext* io) const {
  // FFmpeg may have swapped the buffer for another, so the current one is freed, not the one first
  // allocated. avio_context_free does not free it.
  av_freep(&io->buffer);
  avio_context_free(&io);
}

void AudioContainer::FormatDeleter::operator()(AVFormatContext* format) const {
  avformat_close_input(&format);
}

AudioContainer::AudioContainer(const Bytes& file) : reader_{&file} {
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) throw DecodeError("Not enough memory to decode the audio.");
  io_.reset(avio_alloc_context(buffer, kIoBufferSize, 0, &reader_, &Reader::read, nullptr,
                               &Reader::seek));
  // Until the context exists nothing owns the buffer, so it is freed by hand here.
  if (!io_) {
    av_free(buffer);
    throw DecodeError("Not enough memory to decode the audio.");
  }
  AVFormatContext* format = avformat_alloc_context();
  if (!format) throw DecodeError("Not enough memory to decode the audio.");
  format->pb = io_.get();
  // Marks pb as ours, so avformat_close_input leaves it for IoDeleter to free.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // A file is read from memory and names nothing else: no playlist or
  // concatenation script gets to open other files or addresses.
  format->format_whitelist = av_strdup(kAcceptedContainers);
  format->io_open = refuseToOpen;
  // On failure avformat_open_input frees the context itself.
  if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {
    throw DecodeError("The file is not in an audio format that can be read.");
  }
  // Taken over only after a successful open; holding it earlier would free the context twice on
  // failure. From here on, a throw lets the members clean up.
  format_.reset(format);
  if (avformat_find_stream_info(format, nullptr) < 0) {
    throw DecodeError("The file is not in an audio format that can be read.");
  }
}

AudioContainer::~AudioContainer() = default;

}  // namespace sondrel::media
