/*
 * Converts between UTF-8 and the system's UTF-16, and builds on that the prefixed absolute paths
 * and the readable error texts used by the other Windows code.
 */
#include "host/windows/wide_text.h"

#include <vector>

namespace sondrel::windows {

std::wstring widen(std::string_view text) {
  // The system call rejects a length of zero, so empty text returns early. The first call below
  // only measures; the second fills the buffer.
  if (text.empty()) return {};
  auto size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  auto size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

// Makes the path absolute and resolves "." and ".." before adding the prefix, because the system
// takes prefixed paths literally.
std::wstring longPath(const std::string& path) {
  auto wide = widen(path);
  for (auto& c : wide)
    if (c == L'/') c = L'\\';
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  // The measuring call counted the terminator and this one does not, so the string is trimmed to
  // the new length.
  length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  full.resize(length);
  // "C:\a\" names the folder "C:\a"; with the prefix the system would not
  // drop the separator itself.
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  // "\\server\share" takes the UNC form of the prefix.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string systemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
  if (buffer) LocalFree(buffer);
  // System texts end in a full stop and a line break, which would sit badly inside a longer
  // message.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.'))
    text.pop_back();
  if (text.empty()) return "system error " + std::to_string(error);
  return narrow(text);
}

}  // namespace sondrel::windows
