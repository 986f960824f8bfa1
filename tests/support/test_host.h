#pragma once
// The system host with its folders and SONDREL_ variables set by the test,
// counting text writes and failing them on request.

#include <map>
#include <string>

#include "host/system_host.h"

namespace sondrel::testing {

class TestHost : public SystemHost {
 public:
  // Data, tools and temp below `root`; music as given.
  explicit TestHost(const std::string& root, std::optional<std::string> music = std::nullopt);

  Task<Dirs> dirs() override { co_return dirs_; }
  Task<std::optional<std::string>> envVar(std::string name) override;
  Task<void> writeText(std::string path, std::string text) override;

  Dirs& folders() { return dirs_; }
  std::map<std::string, std::string>& env() { return env_; }
  int textWrites() const { return textWrites_; }
  // While set, every text write fails with this message, as on a full disk.
  std::optional<std::string> failingWrites;

 private:
  Dirs dirs_;
  std::map<std::string, std::string> env_;
  int textWrites_ = 0;
};

}  // namespace sondrel::testing
