/*
 * Reads, writes, moves, removes and lists files and folders named by UTF-8 paths. Paths go through
 * longPath before a system call, and failed calls mostly surface as HostError through failWith.
 * Text is written to a staging file and then renamed onto its target, while bytes go straight to
 * the target. The one state shared between calls is the table of staging locks, which lets writers
 * on several threads take turns.
 */
#include "host/file_commands.h"

#include <map>
#include <memory>
#include <mutex>

#include "core/runtime/staging_path.h"
#include "core/runtime/utf8.h"
#include "host/path_inside.h"
#include "host/windows/file_paths.h"
#include "host/windows/owned_handle.h"
#include "host/windows/wide_text.h"

namespace sondrel::files {
namespace {

using windows::failWith;
using windows::longPath;
using windows::OwnedHandle;

// Others may read, write, rename or delete a file while a handle with these modes is open, so
// reading or probing it does not shut them out.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

void makeParents(const std::wstring& path) { windows::createFolders(windows::parentOf(path)); }

// Creates the file or empties an existing one. The handle closes on return, which writeText needs:
// this open does not share deletion, so a rename before the close would fail.
void writeBytes(const std::wstring& path, const char* data, std::size_t size) {
  OwnedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) failWith(GetLastError());
  while (size > 0) {
    // WriteFile counts in 32 bits, so large data goes in pieces of at most 1 GiB: 2.5 GiB takes 1,
    // 1 and 0.5. The loop advances by what was really written, and empty data just leaves an empty
    // file.
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file.get(), data, chunk, &written, nullptr)) failWith(GetLastError());
    data += written;
    size -= written;
  }
}

// Reads the whole file; nothing when it does not exist and `missingOk`.
std::optional<std::string> readAll(const std::string& path, bool missingOk) {
  OwnedHandle file(CreateFileW(longPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    auto error = GetLastError();
    // The system tells a missing file from a missing folder above it; both mean there is nothing
    // to read.
    if (missingOk && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
      return std::nullopt;
    failWith(error);
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr)) failWith(GetLastError());
    // A successful read of zero bytes marks the end of the file.
    if (count == 0) break;
    content.append(buffer, count);
  }
  return content;
}

// Writers that share a staging file take turns, so two writes of one path (or
// of "x.json" and "x.txt") never mix their bytes in it.
std::mutex& stagingLock(const std::wstring& staging) {
  static std::mutex registryMutex;
  static std::map<std::wstring, std::unique_ptr<std::mutex>> locks;
  // This lock guards only the table and is released on return; the caller then locks the mutex it
  // was given. Entries are never erased, so the reference stays valid.
  std::lock_guard lock(registryMutex);
  auto& slot = locks[staging];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

// Empties the folder depth first, since RemoveDirectoryW accepts only an empty one. The first
// failure throws and leaves the rest in place.
void removeTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    auto error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) failWith(error);
  } else {
    // Ends the search even when a removal below throws. Its scope closes before the folder itself
    // is removed, because an open search can hold the folder.
    struct SearchEnd {
      HANDLE search;
      ~SearchEnd() { FindClose(search); }
    } end{search};
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      auto path = folder + L"\\" + name;
      // A link to a folder is removed itself, never what it points to.
      bool link = entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
        removeTree(path);
      } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!RemoveDirectoryW(path.c_str())) failWith(GetLastError());
      } else {
        // DeleteFileW refuses a read-only file, so the mark is cleared first.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
          SetFileAttributesW(path.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        if (!DeleteFileW(path.c_str())) failWith(GetLastError());
      }
    } while (FindNextFileW(search, &entry));
    // FindNextFileW returns false both at the end and on an error; only the error code tells them
    // apart.
    if (GetLastError() != ERROR_NO_MORE_FILES) failWith(GetLastError());
  }
  if (!RemoveDirectoryW(folder.c_str())) failWith(GetLastError());
}

// The attributes of what the path names, following links; none when that
// cannot be read.
std::optional<DWORD> attributesOf(const std::wstring& path) {
  // Backup semantics is what lets CreateFileW open a folder.
  OwnedHandle target(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!target) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(target.get(), &info)) return std::nullopt;
  return info.dwFileAttributes;
}

}  // namespace

// A missing file gives nothing, an empty one gives an empty string, and bytes that are not UTF-8
// throw.
std::optional<std::string> readText(const std::string& path) {
  auto content = readAll(path, true);
  if (content && !isValidUtf8(*content)) throw HostError("stream did not contain valid UTF-8");
  return content;
}

void writeText(const std::string& path, const std::string& text) {
  auto target = longPath(path);
  makeParents(target);
  auto staging = longPath(stagingPath(path, "tmp"));
  // Held over both the write and the rename; otherwise a second writer could empty the staging
  // file before the first had renamed it.
  std::lock_guard lock(stagingLock(staging));
  writeBytes(staging, text.data(), text.size());
  windows::replaceFile(staging, target);
}

Bytes readFile(const std::string& path) {
  // With `missingOk` false a missing file throws, so `content` holds a value below.
  auto content = readAll(path, false);
  return Bytes(content->begin(), content->end());
}

// Works without writeText's staging file and lock: the target is emptied on opening and filled in
// place.
void writeFile(const std::string& path, const Bytes& bytes) {
  auto target = longPath(path);
  makeParents(target);
  writeBytes(target, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void moveFile(const std::string& from, const std::string& to) {
  auto source = longPath(from);
  auto target = longPath(to);
  makeParents(target);
  // A plain rename cannot cross volumes, as copying is not among the flags. The steps below then
  // copy beside a staging name and rename that, so the target never shows a half-copied file.
  // CopyFileW takes files only, so a folder moves by this first rename or not at all.
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
  auto staging = longPath(stagingPath(to, "part"));
  DWORD error = ERROR_SUCCESS;
  if (!CopyFileW(source.c_str(), staging.c_str(), FALSE))
    error = GetLastError();
  else if (!MoveFileExW(staging.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    error = GetLastError();
  if (error != ERROR_SUCCESS) {
    // The error was saved beforehand because this call may overwrite the last error.
    DeleteFileW(staging.c_str());
    failWith(error);
  }
  // The source goes only once the target is in place. If this fails the call throws and both files
  // exist.
  if (!DeleteFileW(source.c_str())) failWith(GetLastError());
}

void removePath(const std::string& path) {
  auto target = longPath(path);
  auto attributes = attributesOf(target);
  // Removing a path that is already gone is not an error.
  if (!attributes) return;
  if (*attributes & FILE_ATTRIBUTE_DIRECTORY) {
    removeTree(target);
  } else if (!DeleteFileW(target.c_str())) {
    failWith(GetLastError());
  }
}

// Gives bare names, folders included, in the order the file system reports them.
std::vector<std::string> listDir(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileExW((longPath(path) + L"\\*").c_str(), FindExInfoBasic, &entry,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    auto error = GetLastError();
    // An empty drive root has not even "." to match and reports this error. A missing folder
    // reports a different one and throws.
    if (error == ERROR_FILE_NOT_FOUND) return names;
    failWith(error);
  }
  do {
    std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(windows::narrow(name));
  } while (FindNextFileW(search, &entry));
  // Read before FindClose, which may change it.
  auto error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) failWith(error);
  return names;
}

bool exists(const std::string& path) { return attributesOf(longPath(path)).has_value(); }

std::optional<std::string> fileInside(const std::string& path, const std::string& folder) {
  return regularFileInside(path, folder);
}

// Succeeds when the folder already exists and throws when a file has that name.
void makeDir(const std::string& path) { windows::createFolders(longPath(path)); }

// Windows has no executable mark.
void makeExecutable(const std::string&) {}

}  // namespace sondrel::files
