/*
 * Downloads a program beside its target, tries it out and only then lets it replace the target.
 * The steps in installStaged depend on their order: the file must be complete before it is made
 * executable, and executable before the trial run. Any exception on the way skips the final move.
 */
#include "core/pipeline/staged_install.h"

#include <cmath>
#include <stdexcept>

namespace sondrel::pipeline {
namespace {

// The last `count` characters (not bytes) of UTF-8 text.
std::string lastCharacters(const std::string& text, std::size_t count) {
  std::size_t start = text.size();
  std::size_t seen = 0;
  while (start > 0 && seen < count) {
    --start;
    // Continuation bytes (10xxxxxx) are passed over without being counted, so the cut falls on the
    // first byte of a character. For "aé" and a count of 1, the loop skips the last byte, counts
    // the one before it and returns "é".
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++seen;
  }
  return text.substr(start);
}

// Why the check run failed: what it printed last, else how it ended.
std::string failureReason(const RunResult& result) {
  std::string printed = lastCharacters(result.stderrText, 200);
  // Output made of nothing but blanks and line ends counts as having printed nothing.
  if (printed.find_first_not_of(" \t\r\n") != std::string::npos) return printed;
  if (!result.code) return "it was ended by a signal and printed nothing";
  return "it ended with exit status " + std::to_string(*result.code) + " and printed nothing";
}

}  // namespace

std::string stagedPath(const std::string& target) {
  return target + ".new";
}

int percentOf(std::int64_t received, std::optional<std::int64_t> total) {
  if (!total || *total <= 0) return 0;
  // Rounds to the nearest whole percent: 2 of 3 gives 66.67 + 0.5, floored to 67. The 100.0 makes
  // the division one of doubles.
  return static_cast<int>(std::floor(100.0 * received / *total + 0.5));
}

Task<void> installStaged(HostClient& client, StagedInstall install) {
  auto staged = stagedPath(install.target);
  DownloadOptions download;
  download.sha256 = install.sha256;
  download.onProgress = install.onProgress;
  co_await client.download(install.url, staged, download);
  co_await client.host().makeExecutable(staged);
  std::string failure;
  try {
    auto result = co_await client.run(staged, {"--version"});
    // The code is empty when a signal ended the program, and an empty optional differs from 0, so
    // that counts as a failure too.
    if (result.code != 0) failure = failureReason(result);
  } catch (const HostError& error) {
    // Not a program this system can start at all.
    failure = error.what();
  }
  if (!failure.empty())
    throw std::runtime_error("The downloaded " + install.name + " did not start: " + failure);
  co_await client.host().moveFile(staged, install.target);
}

}  // namespace sondrel::pipeline
