#include "core/media/audio_probe.h"

#include "core/media/audio_container.h"
#include "core/media/audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace sondrel::media {

SourceQuality probeAudio(const Bytes& file) {
  AudioContainer container(file);
  AVFormatContext* format = container.format();
  int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) throw DecodeError("The file has no audio stream.");
  const AVCodecParameters* stream = format->streams[index]->codecpar;
  SourceQuality quality;
  quality.codec = avcodec_get_name(stream->codec_id);
  // WebM states no bit rate per stream; for a file of that one stream the
  // file's average stands in, within a few percent of container overhead.
  if (stream->bit_rate > 0) {
    quality.bitrate = stream->bit_rate;
  } else if (format->nb_streams == 1 && format->bit_rate > 0) {
    quality.bitrate = format->bit_rate;
  }
  if (stream->sample_rate > 0) quality.sampleRate = stream->sample_rate;
  const AVStream* audio = format->streams[index];
  if (audio->duration > 0 && audio->time_base.den > 0) {
    quality.durationMs = av_rescale_q(audio->duration, audio->time_base, AVRational{1, 1000});
  } else if (format->duration > 0) {
    quality.durationMs = av_rescale(format->duration, 1000, AV_TIME_BASE);
  }
  return quality;
}

}  // namespace sondrel::media
