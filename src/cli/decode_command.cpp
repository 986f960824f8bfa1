// sondrel-cli decode <file>...: decodes each file as the app does and reports
// its length, channels and rate, or why it failed.

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>

#include "cli/cli_context.h"
#include "cli/command_registry.h"
#include "core/media/audio_decoder.h"
#include "core/runtime/blocking.h"

namespace sondrel::cli {
namespace {

// A failure becomes an entry with "ok" false instead of an exception, so one bad file does not
// stop those after it. The time reported covers reading and decoding together.
Task<Json> decodeEntry(Host& host, std::string path) {
  auto started = std::chrono::steady_clock::now();
  try {
    // Shared with the offloaded work, so the lambda holds a pointer rather than a copy of the
    // file.
    auto bytes = std::make_shared<const Bytes>(co_await host.readFile(path));
    auto audio = co_await offload([bytes] { return media::decodeAudio(*bytes); });
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    // Samples in the first channel over the rate: 441000 at 44100 Hz is 10 seconds. The report
    // rounds to tenths, so 12.34 becomes 12.3.
    double seconds = double(audio.channels[0].size()) / audio.sampleRate;
    co_return Json{{"ok", true},
                   {"seconds", std::round(seconds * 10) / 10},
                   {"channels", audio.sourceChannels},
                   {"rate", audio.sampleRate},
                   {"ms", std::llround(ms)}};
  } catch (const std::exception& error) {
    co_return Json{{"ok", false}, {"error", error.what()}};
  }
}

// Files are decoded one after another in a single context. The report is printed even when some
// fail, and one failure is enough for exit status 1.
int decodeCommand(const std::vector<std::string>& args) {
  return guarded([&] {
    if (args.empty()) throw std::runtime_error("usage: sondrel-cli decode <file>...");
    CliContext context;
    Json report = Json::object();
    bool allDecoded = true;
    for (const auto& path : args) {
      Json entry = context.loop().run(decodeEntry(context.host(), path));
      if (!entry["ok"].get<bool>()) {
        std::cerr << path << ": " << entry["error"].get<std::string>() << "\n";
        allDecoded = false;
      }
      // Moved last, since the error text is read from `entry` above. A path given twice keeps its
      // later result.
      report[path] = std::move(entry);
    }
    printJson(report);
    return allDecoded ? 0 : 1;
  });
}

// Its constructor adds the command to the registry during static initialization.
const RegisterCommand kRegistered("decode", decodeCommand);

}  // namespace
}  // namespace sondrel::cli
