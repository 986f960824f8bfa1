// sondrel-cli encode <source> <dest>: runs one file through the encoding
// pipeline with fixed test tags, in the format named by dest's extension.

#include <chrono>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/command_registry.h"
#include "core/media/encode_track.h"

namespace sondrel::cli {
namespace {

media::TagRecord testTags() {
  media::TagRecord tags;
  tags.title = "Self test";
  tags.artist = "Sondrel";
  tags.album = "Formats";
  tags.track = "3/12";
  tags.year = "2026";
  return tags;
}

// The strings are taken by value so that the coroutine owns them across its suspensions. Failures
// come back as an entry with "ok" false.
Task<Json> encodeEntry(app::Core& core, std::string source, std::string dest, std::string format) {
  auto started = std::chrono::steady_clock::now();
  try {
    auto result = co_await core.encoder().encodeTrack(source, testTags(), format);
    // Read before the bytes are moved into writeFile.
    auto size = result.bytes.size();
    co_await core.host().writeFile(dest, std::move(result.bytes));
    // The clock is read after the write, so the time covers encoding and writing.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - started)
                  .count();
    co_return Json{{"ok", true}, {"ext", result.ext}, {"bytes", size}, {"ms", ms}};
  } catch (const std::exception& error) {
    co_return Json{{"ok", false}, {"error", error.what()}};
  }
}

int encodeCommand(const std::vector<std::string>& args) {
  return guarded([&] {
    if (args.size() != 2) throw std::runtime_error("usage: sondrel-cli encode <source> <dest>");
    const auto& dest = args[1];
    auto dot = dest.rfind('.');
    // The text after the last dot: "out.tar.mp3" gives "mp3". A name without a dot gives "", which
    // the next check refuses, as it does "MP3", since the comparison is case-sensitive.
    std::string format = dot == std::string::npos ? "" : dest.substr(dot + 1);
    if (format != "mp3" && format != "m4a" && format != "flac" && format != "wav") {
      throw std::runtime_error("dest must end in .mp3, .m4a, .flac or .wav");
    }
    // Created after the arguments have been checked, so a mistyped command never opens the core.
    CliContext context;
    Json entry = context.loop().run(encodeEntry(context.core(), args[0], dest, format));
    // Printed for success and failure alike; the plain error text goes to stderr, which keeps
    // standard output pure JSON.
    printJson(entry);
    if (entry["ok"].get<bool>()) return 0;
    std::cerr << entry["error"].get<std::string>() << "\n";
    return 1;
  });
}

const RegisterCommand kRegistered("encode", encodeCommand);

}  // namespace
}  // namespace sondrel::cli
