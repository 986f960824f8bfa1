#include <windows.h>

#include <shellapi.h>

#include "cli/program_arguments.h"
#include "host/windows/wide_text.h"

namespace sondrel::cli {

// argv holds the arguments in the ANSI code page, which cannot carry every
// title; the wide command line can. The console shows what is printed as
// UTF-8, which is what the core writes.
std::vector<std::string> programArguments(int, char**) {
  SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(windows::narrow(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace sondrel::cli
