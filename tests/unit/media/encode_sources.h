#pragma once
// Audio sources made by ffmpeg at test time, and independent readings of
// files with ffprobe, ffmpeg and mutagen.

#include <string>

#include "core/media/bytes.h"
#include "core/runtime/json.h"

namespace sondrel::testing {

// Runs a shell command; answers its standard output, throws when it fails.
std::string runCommand(const std::string& command);

// Renders `input` (ffmpeg input options, e.g. "-f lavfi -i sine=d=1") with
// `output` options into `path`.
void makeAudio(const std::string& path, const std::string& input, const std::string& output);

// ffprobe's first audio stream plus the format's bit rate.
Json probeAudio(const std::string& path);

// Samples per channel that ffmpeg itself decodes from the file at 44100 Hz.
long ffmpegSampleCount(const std::string& path, int channels);

// The tags mutagen reads, as {key: text} (MP3: also "_bitrate", "_bitrate_mode").
Json mutagenTags(const std::string& path);

std::string shellQuote(const std::string& text);

// A file made by one of the above, whole.
media::Bytes fileBytes(const std::string& path);

}  // namespace sondrel::testing
