/*
 * Supplies the file steps and the proxy lookup that differ by platform, taking UTF-8 paths and C
 * file streams. Failures throw HostError, except where a function returns a bool, an empty
 * optional or nothing.
 */
#include "host/native_file.h"

#include <windows.h>

#include <io.h>
#include <winhttp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/windows/file_paths.h"
#include "host/windows/wide_text.h"

namespace sondrel::native {

void createParents(const std::string& path) { windows::createFolders(windows::parentOf(windows::longPath(path))); }

// Creates or empties the file, without newline translation. The caller must close the stream.
std::FILE* openForWriting(const std::string& path) {
  auto* file = _wfopen(windows::longPath(path).c_str(), L"wb");
  if (!file) throw HostError(std::strerror(errno));
  return file;
}

bool truncateOpenFile(std::FILE* file) {
  // The order matters: bytes still buffered would otherwise land after the cut, and without the
  // seek the next write would start at the old offset, leaving a gap of zeros.
  return std::fflush(file) == 0 && _chsize_s(_fileno(file), 0) == 0 &&
         std::fseek(file, 0, SEEK_SET) == 0;
}

void renameReplacing(const std::string& from, const std::string& to) {
  windows::replaceFile(windows::longPath(from), windows::longPath(to));
}

void removeFileQuietly(const std::string& path) { DeleteFileW(windows::longPath(path).c_str()); }

// curl reads the proxy variables; the user's Internet settings it does not.
// They name one proxy ("host:port") or one per scheme ("http=a:1;https=b:2").
std::optional<std::string> systemProxyFor(const std::string& url) {
  // Being set is enough, even to an empty value. HTTP_PROXY in capitals is absent because curl
  // ignores it.
  for (const char* variable : {"https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY"})
    if (std::getenv(variable)) return std::nullopt;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) return std::nullopt;
  std::wstring list = settings.lpszProxy ? settings.lpszProxy : L"";
  // The caller owns these three strings; the list was copied above, before they are freed.
  for (auto* text : {settings.lpszProxy, settings.lpszProxyBypass, settings.lpszAutoConfigUrl})
    if (text) GlobalFree(text);
  if (list.empty()) return std::nullopt;
  std::wstring scheme = url.rfind("https:", 0) == 0 ? L"https=" : L"http=";
  std::wstring chosen;
  std::size_t start = 0;
  while (start <= list.size()) {
    auto end = list.find_first_of(L"; ", start);
    if (end == std::wstring::npos) end = list.size();
    auto entry = list.substr(start, end - start);
    if (entry.rfind(scheme, 0) == 0) {
      chosen = entry.substr(scheme.size());
      break;
    }
    // An entry without a scheme is only a fallback, so the search goes on: for an https address
    // "c:3;https=b:2" gives "b:2", and "c:3" alone gives "c:3".
    if (!entry.empty() && entry.find(L'=') == std::wstring::npos && chosen.empty()) chosen = entry;
    start = end + 1;
  }
  if (chosen.empty()) return std::nullopt;
  return windows::narrow(chosen);
}

}  // namespace sondrel::native
