/*
 * Looks up the page's files in a table of Brotli-compressed assets, unpacks them on request and
 * names content types by file extension. `findPageAsset` gives the compressed entry as it stands,
 * while `pageFile` builds on it and returns the decompressed text. Nothing is cached, so each
 * `pageFile` call decompresses again.
 */
#include "app_shell/server/page_assets.h"

#include <brotli/decode.h>

#include <map>
#include <stdexcept>

namespace sondrel::server {

namespace {
std::string decompress(const PageAsset& asset) {
  std::string out;
  auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  size_t availableIn = asset.size;
  const uint8_t* nextIn = asset.data;
  // This starting value only lets the loop begin. The whole input is offered at once, so a decoder
  // asking for more input means a truncated file, which ends the loop and throws below.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t buffer[65536];
    size_t availableOut = sizeof buffer;
    uint8_t* nextOut = buffer;
    result = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut,
                                           nullptr);
    // `availableOut` is the room left over, so the difference is what was written: 150000 bytes
    // come out as 65536, 65536 and 18928.
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - availableOut);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS)
    throw std::runtime_error(std::string("damaged page file ") + asset.path);
  return out;
}
}  // namespace

// Compares paths exactly, including case and the leading slash. The pointer leads into the table's
// own storage and is valid only as long as that is.
const PageAsset* findPageAsset(std::span<const PageAsset> table, const std::string& path) {
  for (const auto& asset : table)
    if (path == asset.path) return &asset;
  return nullptr;
}

std::optional<std::string> pageFile(std::span<const PageAsset> table, const std::string& path) {
  const PageAsset* asset = findPageAsset(table, path);
  if (!asset) return std::nullopt;
  return decompress(*asset);
}

std::string contentTypeFor(const std::string& path) {
  static const std::map<std::string, std::string> kTypes = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"wasm", "application/wasm"},
      {"mp3", "audio/mpeg"},
      {"m4a", "audio/mp4"},
      {"mp4", "audio/mp4"},
      {"flac", "audio/flac"},
      {"wav", "audio/wav"},
      {"webm", "audio/webm"},
      {"opus", "audio/ogg"},
      {"ogg", "audio/ogg"},
  };
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  // The dot must come after the last slash: "/a.b/c" has no extension and gets the default type,
  // while "/x/song.FLAC" is lowered to "flac" and becomes audio/flac.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string ext;
    for (char c : path.substr(dot + 1))
      ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto found = kTypes.find(ext);
    if (found != kTypes.end()) return found->second;
  }
  return "application/octet-stream";
}

}  // namespace sondrel::server
