#include "tests/unit/app/app_kit.h"

#include <filesystem>

#include "core/pipeline/download_error.h"
#include "core/runtime/future.h"

namespace sondrel::app::testing {
namespace fs = std::filesystem;

Task<void> FakeNative::openUrl(std::string url) {
  calls.push_back("openUrl " + url);
  co_return;
}
Task<void> FakeNative::openPath(std::string path) {
  calls.push_back("openPath " + path);
  co_return;
}
Task<void> FakeNative::revealPath(std::string path) {
  calls.push_back("revealPath " + path);
  co_return;
}
// Answers as if no folder had been chosen.
Task<std::optional<std::string>> FakeNative::chooseFolder(std::optional<std::string> start) {
  calls.push_back("chooseFolder " + start.value_or(""));
  co_return std::nullopt;
}
Task<std::string> FakeNative::clipboardText() {
  calls.push_back("clipboardText ");
  co_return "";
}
Task<void> FakeNative::setWindowTheme(std::string theme) {
  calls.push_back("setWindowTheme " + theme);
  // Anything but "dark" is kept as "light", so "system" reads back as light while the recorded
  // call still holds the word as given.
  this->theme = theme == "dark" ? "dark" : "light";
  co_return;
}
Task<std::string> FakeNative::windowTheme() {
  co_return theme;
}
Task<void> FakeNative::setFullScreen(bool on) {
  calls.push_back(std::string("setFullScreen ") + (on ? "on" : "off"));
  co_return;
}

catalogue::Track track(const std::string& id, const std::string& title) {
  catalogue::Track track;
  track.id = id;
  track.title = title;
  track.artists = {{"Artist", std::nullopt}};
  return track;
}

// The host is built from temp's path, which relies on temp being declared first. That order also
// makes the folder outlive the host, the core and the app.
AppKit::AppKit(bool desktop) : host(temp.path(), temp / "Music"), desktop(desktop) {
  host.env()["SONDREL_DOWNLOAD_DIR"] = music();
}

void AppKit::saveQueue(const Json& state) {
  fs::create_directories(temp / "data");
  writeWholeFile(temp / "data/queue.json", state.dump());
}

void AppKit::start() {
  core =
      std::make_unique<Core>(host, [this](pipeline::EngineManager&, HostClient&,
                                          pipeline::LyricsLookup&, const pipeline::SettingsStore&) {
        pipeline::PipelineServices services;
        // The engine leaves a file of the given name, but meets a bot check in
        // the first run of a track named "bot check"; the finder finds every
        // track but those named "unmatched".
        services.runEngine = [this](std::string url, std::string folder, std::string,
                                    pipeline::EngineProgress, CancelToken signal,
                                    std::string) -> Task<std::string> {
          // Counted before any outcome is decided, so runs that fail or hang count too.
          ++engineRuns;
          // insert() reports true only the first time an address is seen, so the first run throws
          // and a later run of the same address goes on.
          if (url.ends_with("bot-check") && botChecks.insert(url).second)
            throw pipeline::classifyFailure("ERROR: Sign in to confirm you're not a bot");
          if (engineHangs) {
            // Nothing resolves this future; only cancelling the signal ends the wait, by rejecting
            // it.
            Future<void> never;
            auto registration = signal.onCancel(
                [never]() mutable { never.reject(std::make_exception_ptr(Cancelled())); });
            co_await never.wait();
          }
          fs::create_directories(folder);
          // The address serves as the file's content, so the file exists but holds no audio.
          writeWholeFile(folder + "/source.m4a", url);
          co_return folder + "/source.m4a";
        };
        services.findSource = [](catalogue::Track track, CancelToken) -> Task<finder::SourceMatch> {
          finder::SourceMatch match;
          if (track.title == "unmatched") {
            match.failureClass = "no_match";
            match.message = "No matching recording was found.";
          } else {
            match.ok = true;
            match.url = "https://www.youtube.com/watch?v=" + track.id;
            if (track.title == "bot check") match.url += "-bot-check";
            match.matchedBy = "ytmusic_song";
          }
          co_return match;
        };
        return services;
      });
  // The core finishes starting before the page API is put over it.
  loop.run(core->start());
  app = std::make_unique<AppService>(*core, desktop ? &native : nullptr, updater);
}

CommandAnswer AppKit::call(const std::string& name, Json args) {
  auto answer = loop.run(app->commands().call(name, std::move(args)));
  // Answers written as text are read back as the page would.
  if (answer.text) answer.body = Json::parse(*answer.text);
  return answer;
}

std::vector<std::pair<std::string, Json>> AppKit::events() {
  std::vector<std::pair<std::string, Json>> out;
  // Asks from position 0 without waiting, so a later call can return events that an earlier one
  // already gave. Tests that follow changes skip those by version.
  for (const auto& event : app->events().waitAfter(0, std::chrono::milliseconds(0)).events)
    out.emplace_back(event.name, Json::parse(event.data));
  return out;
}

}  // namespace sondrel::app::testing
