#include <windows.h>

#include <cstdio>

#include "app_shell/updater/process_restart.h"
#include "host/host.h"
#include "host/windows/owned_handle.h"
#include "host/windows/wide_text.h"

namespace sondrel::updater {

// Windows cannot replace a running process's program: the new one starts
// with this one's command line (its first word swapped for the program), no
// handle passed on, and this process ends.
void replaceProcess(const std::string& program) {
  std::wstring line = GetCommandLineW();
  std::size_t rest = 0;
  if (!line.empty() && line[0] == L'"') {
    rest = line.find(L'"', 1);
    rest = rest == std::wstring::npos ? line.size() : rest + 1;
  } else {
    rest = line.find_first_of(L" \t");
    if (rest == std::wstring::npos) rest = line.size();
  }
  auto wideProgram = windows::widen(program);
  std::wstring command = L"\"" + wideProgram + L"\"" + line.substr(rest);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(wideProgram.c_str(), command.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &started))
    throw HostError("the new version cannot start: " + windows::systemMessage(GetLastError()));
  windows::OwnedHandle thread(started.hThread);
  windows::OwnedHandle process(started.hProcess);
  std::fflush(nullptr);
  ExitProcess(0);
}

}  // namespace sondrel::updater
