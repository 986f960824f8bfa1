/*
 * Binds each outside step the play cache and the download queue use to its real implementation.
 * Most entries are thin lambdas that move their arguments on, so a caller sees only the function
 * types and never the modules behind them. The engine and lyrics lambdas capture references, so
 * the manager, client, settings store and lyrics lookup must outlive every copy of the returned
 * struct.
 */
#include "core/pipeline/pipeline_services.h"

#include "core/catalogue/apple_music.h"
#include "core/catalogue/spotify_client.h"
#include "core/catalogue/spotify_completion.h"
#include "core/finder/source_finder.h"
#include "core/pipeline/engine_run.h"
#include "core/runtime/json_path.h"

namespace sondrel::pipeline {
namespace {

// Reads the address out of the track's embed data; an empty address counts as none, so callers
// never get an empty string to play.
Task<std::optional<std::string>> spotifyEmbedPreview(catalogue::Track track) {
  Json entity = co_await catalogue::embedEntity("track", track.id);
  auto url = textOf(jsonAt(entity, "audioPreview", "url"));
  if (url && !url->empty()) co_return url;
  co_return std::nullopt;
}

}  // namespace

PipelineServices PipelineServices::live(EngineManager& engines, HostClient& client,
                                        LyricsLookup& lyrics, const SettingsStore& settings) {
  PipelineServices services;
  services.runEngine = [&engines, &client, &settings](
                           std::string url, std::string folder, std::string format,
                           EngineProgress onProgress, CancelToken cancel, std::string purpose) {
    // The cookie setting is read when a run starts, not when the services are built, so a changed
    // setting applies from the next run.
    return pipeline::runEngine(engines, client, std::move(url), std::move(folder),
                               std::move(format), std::move(onProgress), std::move(cancel),
                               std::move(purpose),
                               SettingsView{settings.store().get()}.cookiesFrom());
  };
  services.findSource = [](catalogue::Track track, CancelToken cancel) {
    return finder::findSource(std::move(track), std::move(cancel));
  };
  services.completeSpotify = [](catalogue::Track track, CancelToken cancel) {
    return catalogue::completeSpotifyTrack(std::move(track), std::move(cancel));
  };
  // The token is unnamed because the Apple lookup takes none: cancelling does not interrupt this
  // step.
  services.completeApple = [](catalogue::Track track, CancelToken) {
    return catalogue::completeAppleTrack(std::move(track));
  };
  services.spotifyPreview = spotifyEmbedPreview;
  services.applePreview = [](catalogue::Track track) {
    return catalogue::applePreview(std::move(track.id));
  };
  services.listSource = [](std::string source, CancelToken cancel) {
    return catalogue::listSource(std::move(source), std::move(cancel));
  };
  services.fetchLyrics = [&lyrics](catalogue::Track track, CancelToken cancel) {
    return lyrics.fetchLyrics(std::move(track), std::move(cancel));
  };
  return services;
}

}  // namespace sondrel::pipeline
