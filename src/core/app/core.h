#pragma once
// The one composition root of the app: builds and owns every service of the
// core, for the desktop app, the headless server and sondrel-cli alike.
// Nothing else wires services together. Lives on the app thread.

#include <functional>

#include "core/catalogue/catalogue_caches.h"
#include "core/host_client/host_client.h"
#include "core/media/encode_track.h"
#include "core/pipeline/download_queue.h"
#include "core/pipeline/engine_manager.h"
#include "core/pipeline/lyrics.h"
#include "core/pipeline/pipeline_services.h"
#include "core/pipeline/play_cache.h"
#include "core/pipeline/settings.h"
#include "core/pipeline/sync_schedule.h"
#include "host/host.h"

namespace sondrel::app {

// Makes the outside steps of the pipeline from the core's own services.
using ServicesFactory = std::function<pipeline::PipelineServices(
    pipeline::EngineManager& engines, HostClient& client, pipeline::LyricsLookup& lyrics,
    const pipeline::SettingsStore& settings)>;

class Core {
 public:
  // `services` stands in for the real outside steps (tests). `host` must
  // outlive the core.
  explicit Core(Host& host, ServicesFactory services = pipeline::PipelineServices::live);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Reads the data folder's endpoint overrides and the settings; once.
  Task<void> open();
  // open(), then restores the queue, whose unfinished items resume; once.
  Task<void> start();
  // Checks the batches that keep in sync now and every few hours, for the
  // app's lifetime (the window and the server; a command line does not).
  void keepSourcesInSync() { sync_.start(); }
  // Writes what the queue and the settings have not saved yet.
  Task<void> flush();

  Host& host() { return host_; }
  catalogue::CatalogueCaches& catalogue() { return catalogue_; }
  HostClient& client() { return client_; }
  pipeline::SettingsStore& settings() { return settings_; }
  pipeline::EngineManager& engines() { return engines_; }
  media::TrackEncoder& encoder() { return encoder_; }
  pipeline::LyricsLookup& lyrics() { return lyrics_; }
  pipeline::PlayCache& playCache() { return playCache_; }
  pipeline::DownloadQueue& queue() { return queue_; }
  // The source finder the queue uses.
  const pipeline::FindSource& findSource() const { return findSource_; }

 private:
  Host& host_;
  catalogue::CatalogueCaches catalogue_;
  HostClient client_;
  pipeline::SettingsStore settings_;
  pipeline::EngineManager engines_;
  media::TrackEncoder encoder_;
  pipeline::LyricsLookup lyrics_;
  pipeline::PlayCache playCache_;
  pipeline::DownloadQueue queue_;
  pipeline::FindSource findSource_;
  pipeline::SyncSchedule sync_{queue_};
  bool opened_ = false;
  bool started_ = false;
};

}  // namespace sondrel::app
