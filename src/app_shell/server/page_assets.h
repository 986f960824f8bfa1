#pragma once
// The page's files, Brotli-compressed into the program at build time.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace sondrel::server {

struct PageAsset {
  const char* path;  // "/index.html", "/assets/<name>", ...
  const unsigned char* data;
  std::size_t size;
};

// The table generated from the built page (linked into the executables).
std::span<const PageAsset> embeddedPageAssets();

// The file as stored (Brotli-compressed); none when the path is not in the table.
const PageAsset* findPageAsset(std::span<const PageAsset> table, const std::string& path);

// The file's bytes, decompressed; none when the path is not in the table.
std::optional<std::string> pageFile(std::span<const PageAsset> table, const std::string& path);

// A content type from the file name's extension.
std::string contentTypeFor(const std::string& path);

}  // namespace sondrel::server
