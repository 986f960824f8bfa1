#pragma once
// Folder and rename steps on long wide paths (see longPath), shared by the
// file commands and the downloader. Each throws HostError with the system's
// description.

#include <string>

namespace sondrel::windows {

// The folder above a long path; empty for a drive or share root.
std::wstring parentOf(const std::wstring& path);
// Creates the folder and every missing folder above it.
void createFolders(const std::wstring& path);
// Renames `from` onto `to`, replacing a file there; the rename reaches the
// disk before this returns.
void replaceFile(const std::wstring& from, const std::wstring& to);
[[noreturn]] void failWith(unsigned long error);

}  // namespace sondrel::windows
