// Stands in for the download engine in the Windows tests, as
// tests/support/fake-yt-dlp does on Linux; saved under a name that starts
// with "qjs" it stands in for the QuickJS interpreter instead. It answers
// --version, writes its arguments to "<itself>.args", prints the marked
// progress and file lines, and copies a test file through the -o template.
// "<itself>.conf" (key=value lines) tells it what to do:
//   source=C:\path\audio.m4a   the file to hand out
//   hang=1                     keep running (and start a helper that does too)
//                              until stopped, adding a line to
//                              "<itself>.beat" every 100 ms
//   helper=1                   (set by the engine for its helper) the same
// Each line it prints is flushed at once, as the real engine's are.

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

fs::path utf8Path(const std::string& text) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::map<std::string, std::string> readConf(const fs::path& file) {
  std::map<std::string, std::string> conf;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto at = line.find('=');
    if (at != std::string::npos) conf[line.substr(0, at)] = line.substr(at + 1);
  }
  return conf;
}

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Beats until stopped from outside.
[[noreturn]] void beat(const fs::path& file) {
  for (;;) {
    std::ofstream(file, std::ios::app) << GetCurrentProcessId() << "\n";
    Sleep(100);
  }
}

// A copy of this program as its own helper, the way the real engine starts
// its interpreter and converters.
void startHelper(const fs::path& self) {
  auto helper = self;
  helper += L".helper.exe";
  fs::copy_file(self, helper, fs::copy_options::overwrite_existing);
  std::ofstream(fs::path(helper.wstring() + L".conf")) << "helper=1\n";
  std::wstring line = L"\"" + helper.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (CreateProcessW(helper.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &started)) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(narrow(argv[i]));
  wchar_t module[32768];
  GetModuleFileNameW(nullptr, module, 32768);
  fs::path self(module);
  auto conf = readConf(fs::path(self.wstring() + L".conf"));
  bool runtime = self.filename().wstring().rfind(L"qjs", 0) == 0;

  if (!args.empty() && args[0] == "--version") {
    say(runtime ? "QuickJS-ng version 0.17.0" : "2026.11.01");
    return 0;
  }
  if (conf.count("helper")) beat(fs::path(self.wstring() + L".beat"));
  if (runtime) {
    std::fputs("fake-qjs runs no scripts\n", stderr);
    return 1;
  }

  {
    std::ofstream record(fs::path(self.wstring() + L".args"), std::ios::binary);
    for (const auto& arg : args) record << arg << "\n";
  }
  std::string url = args.empty() ? "" : args[0];
  std::string outputTemplate;
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "-o") outputTemplate = args[i + 1];

  say("[youtube] Extracting URL: " + url);
  say("SONDREL   5.3% 2.10MiB/s");
  if (conf.count("hang")) {
    startHelper(self);
    beat(fs::path(self.wstring() + L".beat"));
  }
  auto source = utf8Path(conf["source"]);
  auto extension = narrow(source.extension().wstring()).substr(1);
  auto dest = outputTemplate;
  auto mark = dest.find("%(ext)s");
  if (mark != std::string::npos) dest.replace(mark, 7, extension);
  std::error_code error;
  fs::create_directories(utf8Path(dest).parent_path(), error);
  fs::copy_file(source, utf8Path(dest), fs::copy_options::overwrite_existing, error);
  if (error) {
    std::fputs(("cannot copy: " + error.message() + "\n").c_str(), stderr);
    return 1;
  }
  say("SONDREL 100.0% NA");
  say("SONDRELFILE " + dest);
  return 0;
}
