#pragma once
// How saved files and work folders are named: the cleaning rule, the track
// and episode file names, unique paths next to existing files, lyrics files
// and temporary folder names.

#include <string>
#include <string_view>

#include "core/catalogue/records.h"
#include "core/catalogue/safe_name.h"
#include "core/runtime/task.h"
#include "host/host.h"

namespace sondrel::pipeline {

using catalogue::kDefaultNameLimit;
using catalogue::safeName;

// Limit of the base name of a track or episode file.
inline constexpr int kFileNameLimit = 140;
// Longest extension taken from a feed's file name.
inline constexpr std::size_t kExtensionLimit = 16;

// A sub-folder path whose every part is cleaned with safeName and joined
// with "/"; no part can climb out ("..") or start at the root. Empty when
// nothing is left.
std::string safeSubfolder(std::string_view text);

// The artist names joined with ", ", or "Unknown Artist".
std::string artistLine(const catalogue::Track& track);

// "NN Artist - Title", cleaned, without extension.
std::string trackFileName(const catalogue::Track& track, int number);

// A podcast episode's cleaned file name (with extension) from the fileName
// its feed entry carries.
std::string episodeFileName(std::string_view fileName);

// The audio path with its extension replaced by ".lrc".
std::string lyricsPath(std::string_view audioPath);

// One folder name usable inside the temporary folder.
std::string tempName(std::string_view text);

// `path` when nothing exists there, else the first free "base (n).ext" for n
// from 2 to 499, else "base <now in ms>.ext" unchecked. Fails only when the
// host cannot tell whether a path exists.
Task<std::string> uniquePath(Host& host, std::string path);

}  // namespace sondrel::pipeline
