/*
 * Carries out the core's requests by handing blocking file work to offload and awaiting the
 * result. Tool runs and downloads go to their own runners instead, which share cancels_ for
 * stopping a job by id and report through events_. Their callbacks hold a pointer to this host, so
 * it has to outlive every running job.
 */
#include "host/system_host.h"

#include "core/runtime/blocking.h"
#include "core/runtime/utf8.h"
#include "host/downloader.h"
#include "host/file_commands.h"
#include "host/folders.h"
#include "host/tool_runner.h"

namespace sondrel {
std::optional<std::string> sondrelEnvVar(const std::string& name) {
  // Searching backwards from position 0 can match only at the start, so "MY_SONDREL_X" is turned
  // away.
  if (name.rfind("SONDREL_", 0) != 0) return std::nullopt;
  auto value = environmentValue(name);
  if (!value || !isValidUtf8(*value)) return std::nullopt;
  return value;
}

SystemHost::SystemHost() = default;
SystemHost::~SystemHost() = default;

Task<Dirs> SystemHost::dirs() {
  // Worked out afresh on each call, nothing is cached here. A HostError from buildDirs means data
  // or temp could not be determined.
  auto work = [] { return buildDirs(environmentValue, programFolder()); };
  co_return co_await offload(std::move(work));
}

Task<std::optional<std::string>> SystemHost::envVar(std::string name) {
  co_return sondrelEnvVar(name);
}

Task<std::optional<std::string>> SystemHost::readText(std::string path) {
  auto work = [path] { return files::readText(path); };
  co_return co_await offload(std::move(work));
}

Task<void> SystemHost::writeText(std::string path, std::string text) {
  // The work owns its path and text, so it does not depend on the caller's strings while it runs.
  auto work = [path, text = std::move(text)] { files::writeText(path, text); };
  co_await offload(std::move(work));
}

Task<Bytes> SystemHost::readFile(std::string path) {
  auto work = [path] { return files::readFile(path); };
  co_return co_await offload(std::move(work));
}

Task<void> SystemHost::writeFile(std::string path, Bytes bytes) {
  auto work = [path, bytes = std::move(bytes)] { files::writeFile(path, bytes); };
  co_await offload(std::move(work));
}

Task<void> SystemHost::moveFile(std::string from, std::string to) {
  auto work = [from, to] { files::moveFile(from, to); };
  co_await offload(std::move(work));
}

Task<void> SystemHost::removePath(std::string path) {
  auto work = [path] { files::removePath(path); };
  co_await offload(std::move(work));
}

Task<std::vector<std::string>> SystemHost::listDir(std::string path) {
  auto work = [path] { return files::listDir(path); };
  co_return co_await offload(std::move(work));
}

Task<bool> SystemHost::exists(std::string path) {
  auto work = [path] { return files::exists(path); };
  co_return co_await offload(std::move(work));
}

Task<std::optional<std::string>> SystemHost::fileInside(std::string path, std::string folder) {
  auto work = [path, folder] { return files::fileInside(path, folder); };
  co_return co_await offload(std::move(work));
}

Task<void> SystemHost::makeDir(std::string path) {
  auto work = [path] { files::makeDir(path); };
  co_await offload(std::move(work));
}

Task<void> SystemHost::makeExecutable(std::string path) {
  auto work = [path] { files::makeExecutable(path); };
  co_await offload(std::move(work));
}

Task<RunResult> SystemHost::runTool(RunRequest request) {
  auto program = request.program;
  // The resolved path, not the requested one, is checked and then started, so a link is judged by
  // its target.
  auto canonical = co_await offload([program] { return canonicalProgram(program); });
  auto folders = co_await dirs();
  std::vector<std::string> roots{folders.tools, folders.resources};
  // Throws unless the program lies in the tools or resources folder, so it has to come before
  // runProgram.
  co_await offload([program, canonical, roots] { checkToolRoots(program, canonical, roots); });
  // Copied for the callback because request.id is moved away below.
  auto id = request.id;
  LineSink onLine = [this, id](const std::string& line) {
    // Read again for each line, so a receiver set during a run gets the lines that follow. With
    // none set, the line is dropped.
    if (events_.runLine) events_.runLine(id, line);
  };
  co_return co_await runProgram(std::move(request.id), canonical, std::move(request.args), cancels_,
                                std::move(onLine));
}

Task<std::int64_t> SystemHost::download(DownloadRequest request) {
  // Copied before the whole request is moved into downloadFile.
  auto id = request.id;
  ProgressSink onProgress = [this, id](std::int64_t received, std::optional<std::int64_t> total) {
    if (events_.downloadProgress) events_.downloadProgress(id, received, total);
  };
  co_return co_await downloadFile(std::move(request), cancels_, std::move(onProgress));
}

Task<bool> SystemHost::cancel(std::string id) { co_return cancels_.cancel(id); }

// Replaces both callbacks at once and takes no lock, so call it on the app thread, where events
// are delivered.
void SystemHost::setEvents(HostEvents events) { events_ = std::move(events); }

}  // namespace sondrel
