#pragma once
// The few file calls the downloader makes, on this system's own file API so
// that UTF-8 paths of any length reach the right file. Each throws HostError
// with the system's description unless it says otherwise.

#include <cstdio>
#include <optional>
#include <string>

namespace sondrel::native {

// Creates every missing folder above `path`.
void createParents(const std::string& path);
// Opens `path` for writing bytes, created or truncated.
std::FILE* openForWriting(const std::string& path);
// Empties an open file and rewinds it; false on failure, with errno set.
bool truncateOpenFile(std::FILE* file);
// Renames `from` onto `to`, replacing a file there.
void renameReplacing(const std::string& from, const std::string& to);
// Removes a file when there is one; failures are ignored.
void removeFileQuietly(const std::string& path);

// The proxy the user's system settings name for `url`, where curl does not
// read those settings itself; none for a direct connection.
std::optional<std::string> systemProxyFor(const std::string& url);

}  // namespace sondrel::native
