#pragma once
// Independent checks of the files we write: the reference flac tool, ffmpeg,
// ffprobe and mutagen, run as child processes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/media/bytes.h"
#include "core/runtime/json.h"

namespace sondrel::media::tools {

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs a program (found on PATH) with arguments, no shell in between.
ToolRun run(const std::vector<std::string>& args);
// The same, failing the calling test's expectations when the tool fails.
std::string runOk(const std::vector<std::string>& args);

void writeBytes(const std::string& path, const Bytes& bytes);
Bytes readBytes(const std::string& path);

// mutagen's reading of the file (see dump_tags.py).
Json mutagenTags(const std::string& path);
// ffprobe's format tags, keys lower-cased.
Json ffprobeTags(const std::string& path);
// The audio as ffmpeg decodes it: interleaved 16-bit little-endian PCM.
Bytes ffmpegPcm(const std::string& path);
// `flac -t` passes without a warning (so the MD5 is set and matches) and
// `flac -d` gives these interleaved samples.
std::vector<std::int16_t> flacDecode(const std::string& path);

// A short AAC M4A made by ffmpeg with the given extra muxer options.
void makeM4a(const std::string& path, const std::vector<std::string>& muxerOptions);

}  // namespace sondrel::media::tools
