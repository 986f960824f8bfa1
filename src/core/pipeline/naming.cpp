/*
 * Derives file and folder names from track and feed text, and finds free paths for them. Text
 * meant for display passes through safeName, with extensions split off or added outside it so that
 * cleaning and shortening cannot damage them. Only uniquePath touches the disk, through the host.
 */
#include "core/pipeline/naming.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/runtime/clock.h"

namespace sondrel::pipeline {
namespace {

// Where the extension starts: the last "." of the last path segment, or npos.
std::size_t extensionStart(std::string_view path) {
  auto dot = path.rfind('.');
  auto separator = path.find_last_of("/\\");
  if (dot == std::string_view::npos) return dot;
  // In "my.album/track" the dot belongs to the folder, so the path has no extension.
  if (separator != std::string_view::npos && dot < separator) return std::string_view::npos;
  return dot;
}

std::pair<std::string, std::string> splitExtension(std::string_view path) {
  auto dot = extensionStart(path);
  if (dot == std::string_view::npos) return {std::string(path), ""};
  return {std::string(path.substr(0, dot)), std::string(path.substr(dot))};
}

}  // namespace

std::string safeSubfolder(std::string_view text) {
  std::string cleaned;
  // Both kinds of slash separate parts and empty parts vanish, so "/a//b\c" is cleaned as "a", "b"
  // and "c" and joined with "/". The result has no leading slash.
  while (!text.empty()) {
    auto end = text.find_first_of("/\\");
    auto part = text.substr(0, end);
    if (!part.empty()) {
      if (!cleaned.empty()) cleaned += '/';
      cleaned += safeName(part);
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return cleaned;
}

std::string artistLine(const catalogue::Track& track) {
  auto line = catalogue::joinArtistNames(track.artists);
  return line.empty() ? "Unknown Artist" : line;
}

std::string trackFileName(const catalogue::Track& track, int number) {
  auto digits = std::to_string(number);
  // Pads to two digits: 7 becomes "07", while 123 stays as it is.
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  const std::string title = track.title.empty() ? "Untitled" : track.title;
  return safeName(digits + " " + artistLine(track) + " - " + title, kFileNameLimit);
}

std::string episodeFileName(std::string_view fileName) {
  auto dot = fileName.rfind('.');
  // Only letters and digits make an extension: anything else in a feed's
  // name after its last "." (a "/", a blank) is part of the name.
  auto extension = dot == std::string_view::npos ? std::string_view{} : fileName.substr(dot + 1);
  bool plain = !extension.empty() && extension.size() <= kExtensionLimit &&
               std::all_of(extension.begin(), extension.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
  // A name that is nothing but a dot and letters has no stem, so it is kept whole as the name. The
  // length limit covers the part before the extension, which is added afterwards.
  if (dot == 0 || !plain) return safeName(fileName, kFileNameLimit) + ".mp3";
  return safeName(fileName.substr(0, dot), kFileNameLimit) + "." + std::string(extension);
}

std::string lyricsPath(std::string_view audioPath) {
  return splitExtension(audioPath).first + ".lrc";
}

std::string tempName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                (byte >= '0' && byte <= '9') || byte == '_' || byte == '-';
    // One "_" per character: continuation bytes of UTF-8 add nothing.
    if (kept) {
      // "é" is two bytes in UTF-8: the first gives "_" and the second is skipped. Different texts
      // can give the same result, as "a b" and "a/b" both do.
      out += static_cast<char>(byte);
    } else if ((byte & 0xC0) != 0x80) {
      out += '_';
    }
  }
  return out;
}

Task<std::string> uniquePath(Host& host, std::string path) {
  if (!co_await host.exists(path)) co_return path;
  auto [base, extension] = splitExtension(path);
  // The number goes before the extension, "song.mp3" becoming "song (2).mp3". After 498 taken
  // candidates the current time in milliseconds is used instead.
  for (int n = 2; n <= 499; ++n) {
    auto candidate = base + " (" + std::to_string(n) + ")" + extension;
    if (!co_await host.exists(candidate)) co_return candidate;
  }
  co_return base + " " + std::to_string(nowMs()) + extension;
}

}  // namespace sondrel::pipeline
