#pragma once
// The page API over a core on temporary folders: stand-in outside steps (no
// network, no engine), a window that only records what it is asked, and a
// queue.json laid out by the test before the core starts.

#include <set>
#include <string>
#include <vector>

#include "app_shell/updater/updater.h"
#include "core/app/app_service.h"
#include "core/runtime/app_loop.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace sondrel::app::testing {

using namespace sondrel::testing;

class FakeNative : public NativeFacilities {
 public:
  Task<void> openUrl(std::string url) override;
  Task<void> openPath(std::string path) override;
  Task<void> revealPath(std::string path) override;
  Task<std::optional<std::string>> chooseFolder(std::optional<std::string> start) override;
  Task<std::string> clipboardText() override;
  Task<void> setWindowTheme(std::string theme) override;
  Task<std::string> windowTheme() override;
  Task<void> setFullScreen(bool on) override;

  // "<facility> <argument>", in call order.
  std::vector<std::string> calls;
  std::string theme = "dark";
};

class AppKit {
 public:
  // With a window unless `desktop` is false.
  explicit AppKit(bool desktop = true);

  // Writes queue.json (before start()).
  void saveQueue(const Json& state);
  // Starts the core and puts the page API over it.
  void start();

  CommandAnswer call(const std::string& name, Json args = Json::object());
  // The events published so far, as {name, payload}.
  std::vector<std::pair<std::string, Json>> events();

  std::string music() const { return temp / "Music"; }

  TempFolder temp;
  TestHost host;
  AppLoop loop;
  FakeNative native;
  bool desktop;
  updater::Updater* updater = nullptr;  // set before start()
  int engineRuns = 0;
  std::set<std::string> botChecks;  // addresses whose bot check was met
  bool engineHangs = false;         // runs end only when cancelled
  std::unique_ptr<Core> core;
  std::unique_ptr<AppService> app;
};

// {id, title, artists} of a track.
catalogue::Track track(const std::string& id, const std::string& title);

}  // namespace sondrel::app::testing
