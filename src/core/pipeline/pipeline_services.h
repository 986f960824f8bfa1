#pragma once
// The outside steps the play cache and the download queue call: engine runs,
// source finding, metadata completion, previews, lyrics. The app wires the real ones
// (live()); tests put their own in.

#include <functional>
#include <optional>
#include <string>

#include "core/catalogue/records.h"
#include "core/catalogue/source_listing.h"
#include "core/finder/source_match.h"
#include "core/host_client/host_client.h"
#include "core/pipeline/engine_run.h"
#include "core/pipeline/lyrics.h"
#include "core/pipeline/settings.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::pipeline {

class EngineManager;

// Fetches `url` into `folder` as "source.<ext>"; answers the file's path.
using RunEngine = std::function<Task<std::string>(std::string url, std::string folder,
                                                  std::string format, EngineProgress onProgress,
                                                  CancelToken cancel, std::string purpose)>;
using FindSource =
    std::function<Task<finder::SourceMatch>(catalogue::Track track, CancelToken cancel)>;
// A copy of the track with what the service adds before a download; never fails.
using CompleteTrack =
    std::function<Task<catalogue::Track>(catalogue::Track track, CancelToken cancel)>;
// A song's preview address from its own service; none on any failure.
using PreviewLookup = std::function<Task<std::optional<std::string>>(catalogue::Track track)>;
// A track's lyrics; none on any failure.
using FetchLyrics =
    std::function<Task<std::optional<Lyrics>>(catalogue::Track track, CancelToken cancel)>;
// Everything a batch's source lists now, from its page key.
using ListSource =
    std::function<Task<catalogue::SourceListing>(std::string source, CancelToken cancel)>;

struct PipelineServices {
  RunEngine runEngine;
  FindSource findSource;
  CompleteTrack completeSpotify;
  CompleteTrack completeApple;
  PreviewLookup spotifyPreview;
  PreviewLookup applePreview;
  FetchLyrics fetchLyrics;
  ListSource listSource;
  // The real services; engine runs go through `engines` and `client`, with
  // the cookies the settings name.
  static PipelineServices live(EngineManager& engines, HostClient& client, LyricsLookup& lyrics,
                               const SettingsStore& settings);
};

}  // namespace sondrel::pipeline
