/*
 * Runs ffmpeg, ffprobe and Python with mutagen as shell commands, to make audio files and to read
 * them back. All of them go through runCommand, so a caller gets complete output or an exception.
 * Paths are quoted, while ffmpeg options are passed raw for the shell to split.
 */
#include "tests/unit/media/encode_sources.h"

#include <cstdio>
#include <stdexcept>

#include "tests/support/temp_folder.h"

namespace sondrel::testing {

// Inside single quotes only the quote itself is special, so it is closed, escaped and reopened:
// it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string runCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot start: " + command);
  std::string out;
  char buffer[65536];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  // A nonzero status covers exit codes, signals and a failed wait; the output read so far is then
  // dropped.
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return out;
}

void makeAudio(const std::string& path, const std::string& input, const std::string& output) {
  runCommand("ffmpeg -nostdin -v error -y " + input + " " + output + " " + shellQuote(path));
}

Json probeAudio(const std::string& path) {
  auto text = runCommand(
      "ffprobe -v error -select_streams a:0 -show_entries "
      "stream=codec_name,sample_rate,channels,bit_rate:format=bit_rate -of json " +
      shellQuote(path));
  auto parsed = Json::parse(text);
  // With no audio stream the result is an empty object, so callers' value() lookups fall back to
  // their defaults.
  Json stream = parsed["streams"].empty() ? Json::object() : parsed["streams"][0];
  stream["format_bit_rate"] = parsed["format"].value("bit_rate", "");
  return stream;
}

long ffmpegSampleCount(const std::string& path, int channels) {
  auto pcm = runCommand("ffmpeg -nostdin -v error -i " + shellQuote(path) +
                        " -f f32le -acodec pcm_f32le -ar 44100 -");
  // Four bytes a float: two seconds of stereo are 705600 bytes, or 88200 samples per channel.
  // `channels` must match the file, since the command does not remix.
  return static_cast<long>(pcm.size() / (4 * channels));
}

Json mutagenTags(const std::string& path) {
  // Text frames of ID3 (also inside a WAV file), MP4 atoms and Vorbis comments
  // all come out as key -> first text value; an MP3 also gives its bit rate
  // and mode as "_bitrate" and "_bitrate_mode".
  static const char* kScript = R"(
import json, sys, mutagen
f = mutagen.File(sys.argv[1])
out = {}
for key, value in (f.tags or {}).items():
    if hasattr(value, 'text'):
        value = value.text
    if isinstance(value, list):
        value = value[0] if value else ''
    if isinstance(value, tuple):
        value = '/'.join(str(v) for v in value)
    out[str(key)] = str(value)
if type(f).__name__ == 'MP3':
    out['_bitrate'] = str(f.info.bitrate)
    out['_bitrate_mode'] = str(f.info.bitrate_mode)
print(json.dumps(out))
)";
  return Json::parse(
      runCommand("/usr/bin/python3 -c " + shellQuote(kScript) + " " + shellQuote(path)));
}

media::Bytes fileBytes(const std::string& path) {
  auto text = readWholeFile(path);
  return media::Bytes(text.begin(), text.end());
}

}  // namespace sondrel::testing
