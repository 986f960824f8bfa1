// What the player asks of the core: a playable address for an entry, the
// playback fetches it still wants, previews, lyrics and the play folder.

#include "core/app/app_service.h"
#include "core/app/handed_out.h"
#include "core/runtime/path_text.h"

namespace sondrel::app {
namespace {

using catalogue::Track;

// A local file as the audio element loads it: a bridge address that serves
// this file only, while it stays a regular file inside `folder`.
Json localSource(AppService& app, const std::string& path, const std::string& folder) {
  return Json{{"url", "media/" + app.media().tokenFor(path, folder)}, {"local", true}};
}

// A saved file is served from the download folder it lies in, or from its
// own folder when it lies in an earlier one; none when it is not a regular
// file there (gone, or replaced by a link leading elsewhere).
Task<std::optional<Json>> savedSource(AppService& app, const std::string& path) {
  Core& core = app.core();
  auto settings = co_await core.settings().loadSettings();
  std::string downloads = pipeline::SettingsView{settings}.downloadDir();
  std::string folder = paths::liesBelow(path, downloads) ? downloads : paths::dirname(path);
  if (!co_await core.host().fileInside(path, folder)) co_return std::nullopt;
  co_return localSource(app, path, folder);
}

// The entry's own saved file, then the library's file of the track, then an
// episode's own address, then audio fetched for playing.
Task<Json> playSource(AppService& app, Json args) {
  Core& core = app.core();
  std::string id = textArg(args, "id");
  auto path = optionalTextArg(args, "path");
  auto track = optionalRecordArg<Track>(args, "track");
  if (path) {
    // The self-test plays the file its request names.
    if (app.selfTest().scenarioArgument("play:") != *path) requireHandedOut(core, *path);
    if (auto source = co_await savedSource(app, *path)) co_return *source;
  }
  const auto& library = core.queue().library();
  if (auto saved = library.find(id); saved != library.end()) {
    std::string savedPath = saved->second;
    if (auto source = co_await savedSource(app, savedPath)) co_return *source;
  }
  if (track && track->direct) co_return Json{{"url", track->direct->url}, {"local", false}};
  if (!track) throw CommandError("nothing to fetch");
  auto fetched = co_await core.playCache().fetchForPlay(*track);
  co_return localSource(app, fetched.path, co_await core.playCache().playFolder());
}

Task<Json> lyricsFor(Core& core, Json args) {
  auto path = optionalTextArg(args, "path");
  if (path) requireHandedOut(core, *path);
  Host& host = core.host();
  auto readText = [&host](std::string file) { return host.readText(std::move(file)); };
  auto lyrics = co_await core.lyrics().lyricsFor(
      textArg(args, "key"), optionalRecordArg<Track>(args, "track"), path, readText);
  Json lines = nullptr;
  if (lyrics.lines) {
    lines = Json::array();
    for (const auto& line : *lyrics.lines)
      lines.push_back(Json{{"time", line.time}, {"text", line.text}});
  }
  co_return Json{{"lines", std::move(lines)},
                 {"plain", lyrics.plain ? Json(*lyrics.plain) : Json(nullptr)}};
}

}  // namespace

void addPlayerCommands(AppService& app) {
  Core& core = app.core();
  app.handle("play_source", [&app](Json args) { return playSource(app, std::move(args)); });
  app.handle("keep_fetches", [&core](Json args) -> Task<Json> {
    auto ids = textListArg(args, "trackIds");
    core.playCache().keepFetches({ids.begin(), ids.end()});
    co_return nullptr;
  });
  app.handle("preview_url", [&core](Json args) -> Task<Json> {
    auto url = co_await core.playCache().previewUrl(args["track"].get<Track>());
    co_return url ? Json(*url) : Json(nullptr);
  });
  app.handle("lyrics_for", [&core](Json args) { return lyricsFor(core, std::move(args)); });
  app.handle("clear_play_folder", [&core](Json) -> Task<Json> {
    co_await core.playCache().clearPlayFolder();
    co_return nullptr;
  });
}

}  // namespace sondrel::app
