#pragma once
// The blocking file operations behind the host's file commands. Each throws
// HostError with the system's description of what went wrong.

#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace sondrel::files {

// Both reads fail on a file over kLargestRead bytes.
// Null when the file does not exist; fails on bytes that are not UTF-8.
std::optional<std::string> readText(const std::string& path);
// Writes through the staging file (see stagingPath) and a rename, so readers
// see the old or the new content, never part of one.
void writeText(const std::string& path, const std::string& text);
Bytes readFile(const std::string& path);
// Writes a new file through the ".part" staging file and a rename, creating
// missing parent folders; a link at `path` is replaced, never written through.
void writeFile(const std::string& path, const Bytes& bytes);
// Renames, or copies through a ".part" staging file when renaming fails. A
// link at `from` is refused.
void moveFile(const std::string& from, const std::string& to);
// Removes a file or a whole folder; a missing path is no error.
void removePath(const std::string& path);
std::vector<std::string> listDir(const std::string& path);
bool exists(const std::string& path);
// See Host::fileInside.
std::optional<std::string> fileInside(const std::string& path, const std::string& folder);
void makeDir(const std::string& path);
void makeExecutable(const std::string& path);

}  // namespace sondrel::files
