// The download engine's output as it arrives in pieces: split into lines,
// read for progress and file lines, and its error output classified into
// the message the user sees.

#include "core/pipeline/engine_output.h"

#include <fuzzer/FuzzedDataProvider.h>

#include "core/pipeline/download_error.h"
#include "core/runtime/utf8.h"
#include "host/output_lines.h"
#include "tests/fuzz/fuzz_check.h"

using namespace sondrel;
using sondrel::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  LineSplitter lines;
  ErrorTail tail(512);
  // Shared by feed and finish, so a line handed over at the end of the input passes the same
  // checks as one handed over midway.
  const auto read = [&](std::string line) {
    require(line.find('\n') == std::string::npos, "a line holds no line feed");
    require(isValidUtf8(line), "a line is valid UTF-8");
    if (auto progress = pipeline::parseProgressLine(line)) {
      // A NaN fails both comparisons, so it is refused along with values out of range.
      require(progress->percent >= 0 && progress->percent <= 99.0,
              "progress is a number below 100 until the end");
      require(!progress->speed || !progress->speed->empty(), "a speed is a text");
    }
    if (auto path = pipeline::parseFileLine(line)) {
      require(line.find(*path) != std::string::npos, "the file comes from the line");
    }
    tail.append(line);
  };
  while (input.remaining_bytes() > 0) {
    // Pieces of random length can cut a line, or a multi-byte character, at any point. Each call
    // uses up at least one byte while some remain, so the loop ends.
    lines.feed(input.ConsumeRandomLengthString(), read);
  }
  lines.finish(read);

  const std::string errors = tail.text();
  // The tail was built with 512 and may hold one byte more: 513 passes, 514 stops the run.
  require(errors.size() <= 512 + 1, "the error tail keeps its limit");
  // Empty input skips the feeding loop and still gets here, so the classifier must give a message
  // and a class in that case too.
  const pipeline::DownloadError error = pipeline::classifyFailure(errors);
  require(!std::string(error.what()).empty(), "a failure has a message");
  require(isValidUtf8(error.what()), "a failure's message is valid UTF-8");
  require(!error.failureClass.empty(), "a failure has a class");
  return 0;
}
