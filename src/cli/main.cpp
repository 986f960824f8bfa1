// sondrel-cli: the application core without a window, for scripts and checks.

#include <iostream>
#include <string>
#include <vector>

#include "cli/command_registry.h"
#include "cli/program_arguments.h"
#include "core/runtime/app_identity.h"

namespace {

constexpr const char* kUsage = R"(usage: sondrel-cli <command> [arguments]

Commands:
  open <text>                      print the page a link or search opens
  find <text> [n]                  find sources for the first n tracks (default 3)
  decode <file>...                 decode audio files and report what was found
  encode <source> <dest>           encode a file into the format of dest's extension
  get <text> [--format mp3|m4a|flac|wav] [--force]
                                   download the tracks a link or search opens
  sync [<link>]                    download what is new in every batch kept in sync
                                   (or in the source of a link)

Options:
  --help       show this text
  --version    show the version

Uses the same data folder, settings and queue as the app (SONDREL_DATA_DIR,
SONDREL_DOWNLOAD_DIR). JSON goes to standard output; failures print their
message to standard error and exit with status 1.
)";

}  // namespace

// The map is a local static, built on the first call, so code that registers a command during the
// static initialization of another file finds it ready whatever order the files are initialized
// in.
std::map<std::string, sondrel::cli::Command>& sondrel::cli::commands() {
  static std::map<std::string, Command> table;
  return table;
}

int main(int argc, char** argv) {
  auto args = sondrel::cli::programArguments(argc, argv);
  // The empty test comes first and keeps args[0] valid. No arguments at all prints the same text
  // but exits with 1, so a script that lost its command sees a failure; help that was asked for
  // exits with 0. Options count only in first place: "open --help" reaches the open command.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return args.empty() ? 1 : 0;
  }
  if (args[0] == "--version") {
    std::cout << sondrel::kAppVersion << "\n";
    return 0;
  }
  auto& table = sondrel::cli::commands();
  auto found = table.find(args[0]);
  if (found == table.end()) {
    std::cerr << "unknown command: " << args[0] << "\n";
    return 1;
  }
  // The command sees its arguments without its own name, so "sync <link>" arrives as one element
  // and a bare "sync" as an empty list. What it returns becomes the exit status.
  return found->second(std::vector<std::string>(args.begin() + 1, args.end()));
}
