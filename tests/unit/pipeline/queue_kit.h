#pragma once
// A download queue on temporary folders for tests: fake engine, finder and
// completion steps, a fixture server for lyrics, covers and episodes, test
// audio made by ffmpeg, and independent readings of the saved files.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/host_client/host_client.h"
#include "core/media/encode_track.h"
#include "core/pipeline/download_queue.h"
#include "core/pipeline/lyrics.h"
#include "core/pipeline/play_cache.h"
#include "core/pipeline/settings.h"
#include "core/runtime/app_loop.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace sondrel::pipeline::testing {

using namespace sondrel::testing;

// A one-second tone as AAC in MP4, made once per test run.
const std::string& testAudio();
// Two minutes of silence as AAC in MP4, made once per test run: far longer
// than any test track.
const std::string& longAudio();
// A small JPEG made once per test run.
const std::string& testCover();
// Runs a shell command; answers its standard output, throws when it fails.
std::string shell(const std::string& command);
std::string shellQuoted(const std::string& text);
// ffprobe's format tags (lower-case keys) and whether a picture stream exists.
Json probeTags(const std::string& path);
bool hasPicture(const std::string& path);

catalogue::Track albumTrack(int number, const std::string& title);

class QueueKit {
 public:
  QueueKit();
  ~QueueKit();

  // Makes the queue and restores it from queue.json.
  void start();
  // Ends the queue, as a closed app does.
  void stop();
  EnqueueCounts enqueue(EnqueueRequest request);
  EnqueueRequest album(std::vector<catalogue::Track> tracks,
                       std::optional<std::string> format = {});
  // Runs the loop until `done` holds, for at most a minute.
  void runUntil(const std::function<bool()>& done);
  // Until every batch is settled, or only automatic retries wait.
  void runUntilIdle();
  bool waitingRetry() const;
  // The queue is held and nothing runs.
  bool held() const;
  QueueItem item(const std::string& trackId) const;
  std::string music() const { return temp / "Music"; }
  Json savedQueue();

  TempFolder temp;
  FixtureServer server;
  ScopedFakeClock clock;
  TestHost host;
  AppLoop loop;
  HostClient client{host};
  SettingsStore settings{host};
  LyricsLookup lyrics;
  std::unique_ptr<media::TrackEncoder> encoder;
  std::unique_ptr<PlayCache> play;
  std::unique_ptr<DownloadQueue> queue;

  // The fake steps' behaviour and what they saw.
  std::vector<std::string> engineUrls;
  std::vector<std::string> engineFailures;  // classes thrown by the next runs, in order
  std::map<std::string, std::string> engineFailsFor;  // video url -> the class its runs throw
  bool engineHangs = false;
  std::string engineSource;  // the file the engine hands out; testAudio() when empty
  std::map<std::string, std::string> engineSources;  // video url -> the file handed out for it
  std::set<std::string> unmatched;                   // track ids the finder finds nothing for
  std::string matchedBy = "ytmusic_song";            // the finder's strategy for its picks
  std::vector<std::string> nextPicks;                // video ids of the finder's next picks
  int finderCalls = 0;
  // What a batch's source lists when opened again, or the message it fails with.
  catalogue::SourceListing listing;
  std::string listingFailure;
  std::vector<std::string> listed;  // the sources opened, in order
  // While set and unsettled, opening a source waits for it.
  std::optional<Future<void>> listingHeld;
  std::vector<std::pair<std::string, int>> states;  // (state, progress) changes of every item

 private:
  PipelineServices services();
  std::function<void()> unsubscribe_;
};

}  // namespace sondrel::pipeline::testing
