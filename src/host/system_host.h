#pragma once
// The host on this system: file commands on the worker pool, the folders
// record, the environment query, tool runs and downloads.

#include <memory>
#include <mutex>

#include "host/cancels.h"
#include "host/host.h"

namespace sondrel {

class SystemHost : public Host {
 public:
  SystemHost();
  ~SystemHost() override;

  Task<Dirs> dirs() override;
  Task<std::optional<std::string>> envVar(std::string name) override;
  Task<std::optional<std::string>> readText(std::string path) override;
  Task<void> writeText(std::string path, std::string text) override;
  Task<Bytes> readFile(std::string path) override;
  Task<void> writeFile(std::string path, Bytes bytes) override;
  Task<void> moveFile(std::string from, std::string to) override;
  Task<void> removePath(std::string path) override;
  Task<std::vector<std::string>> listDir(std::string path) override;
  Task<bool> exists(std::string path) override;
  Task<std::optional<std::string>> fileInside(std::string path, std::string folder) override;
  Task<void> makeDir(std::string path) override;
  Task<void> makeExecutable(std::string path) override;
  Task<RunResult> runTool(RunRequest request) override;
  Task<std::int64_t> download(DownloadRequest request) override;
  Task<bool> cancel(std::string id) override;
  void setEvents(HostEvents events) override;

  Cancels& cancels() { return cancels_; }

 private:
  Cancels cancels_;
  HostEvents events_;
};

// Answers the value of a SONDREL_ variable; null for any other name, an unset
// variable or a value that is not UTF-8.
std::optional<std::string> sondrelEnvVar(const std::string& name);

}  // namespace sondrel
