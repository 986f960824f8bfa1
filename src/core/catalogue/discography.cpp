/*
 * Fetches an artist's releases slice by slice, sorts them by type, loads their tracks with a few
 * workers at once and then places the tracks in one pass. The workers share a Work record and
 * write into its entries, so the sorted order survives whichever release finishes first.
 * placeDiscography runs only after the workers have been waited for, because an earlier release
 * wins over a later one when a track repeats.
 */
#include "core/catalogue/discography.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "core/catalogue/safe_name.h"
#include "core/catalogue/spotify_mapping.h"
#include "core/catalogue/spotify_pages.h"
#include "core/catalogue/text_fold.h"
#include "core/runtime/future.h"
#include "core/runtime/whitespace.h"

namespace sondrel::catalogue {
namespace {

// The limit is inclusive: lengths 2000 ms apart still count as the same recording, 2001 ms do not.
constexpr std::int64_t kDuplicateWindowMs = 2000;
constexpr int kReleaseWorkers = 4;
constexpr int kFirstOrder = 1000;
constexpr std::int64_t kReleaseSlice = 30;
constexpr std::int64_t kTrackSlice = 100;

// The first sub-folder name not used yet in this gathering: the name, the
// name with its year, then the name with a counter.
std::string subfolderFor(const Release& release, std::set<std::string>& used) {
  auto cleaned = safeName(release.name);
  std::vector<std::string> candidates = {cleaned};
  if (release.year) {
    candidates.push_back(safeName(release.name + " (" + std::to_string(*release.year) + ")"));
  }
  for (const auto& candidate : candidates) {
    // insert both tests and claims the name, in lower case so that "Live" and "LIVE" count as one.
    // Three releases named "Live", the last two from 2015, get "Live", "Live (2015)" and "Live
    // (2)", where safeName leaves these as they are.
    if (used.insert(lowerText(candidate)).second) return candidate;
  }
  for (int n = 2;; ++n) {
    auto candidate = cleaned + " (" + std::to_string(n) + ")";
    if (used.insert(lowerText(candidate)).second) return candidate;
  }
}

// Every track of one release, laid over the release's context.
Task<std::vector<Track>> releaseTracks(Release release, std::string artistName,
                                       DiscographySource source, CancelToken signal) {
  std::vector<Track> tracks;
  std::int64_t total = 0;
  std::optional<std::int64_t> offset = 0;
  while (offset) {
    auto slice = co_await source.tracks(release.id, *offset, signal);
    total = slice.total;
    for (auto& track : slice.items) tracks.push_back(std::move(track));
    offset = slice.next;
  }
  Track context;
  context.album = release.name;
  context.albumId = release.id;
  context.albumArtist = artistName;
  context.cover = release.cover;
  context.thumbnail = release.cover;
  context.year = release.year;
  // The total reported by the source wins over the number of tracks received, which only stands in
  // when no total was given.
  context.tracksCount =
      static_cast<int>(total > 0 ? total : static_cast<std::int64_t>(tracks.size()));
  for (auto& track : tracks) spotify::layOver(track, context, /*onlyMissing=*/true);
  co_return tracks;
}

struct Work {
  std::vector<ReleaseTracks> releases;
  // Index of the next release to hand out. A worker tests and raises it with no co_await in
  // between, so workers taking turns on one thread never get the same release.
  std::size_t next = 0;
};

// Takes the next release not yet taken until none is left.
Task<void> releaseWorker(std::shared_ptr<Work> work, std::string artistName,
                         DiscographySource source, CancelToken signal) {
  while (work->next < work->releases.size()) {
    // This reference is held across the co_await, so the vector must not grow or be sorted once
    // workers have started.
    auto& entry = work->releases[work->next++];
    try {
      entry.tracks = co_await releaseTracks(entry.release, artistName, source, signal);
    } catch (const Cancelled&) {
      // Cancelling has to end the worker, so it is kept apart from the errors below, which cost
      // only the one release.
      throw;
    } catch (const std::exception&) {
      // With no tracks the release places nothing and claims no sub-folder.
      entry.tracks.clear();
    }
  }
}

}  // namespace

DiscographySource spotifyDiscography() {
  return {[](std::string artistId, std::int64_t offset, CancelToken signal) {
            return artistReleases(std::move(artistId), offset, kReleaseSlice, std::move(signal));
          },
          [](std::string albumId, std::int64_t offset, CancelToken signal) {
            return albumTracks(std::move(albumId), offset, kTrackSlice, std::move(signal));
          }};
}

int releaseTypeRank(const std::optional<std::string>& type) {
  if (type == "ALBUM") return 0;
  if (type == "SINGLE" || type == "EP") return 1;
  if (type == "COMPILATION") return 2;
  return 3;
}

std::string titleKey(std::string_view title) {
  auto folded = nfkcLower(title);
  icu::UnicodeString key;
  bool blank = false;
  // Walks by code point, not by UTF-16 unit, so characters outside the basic plane stay whole.
  for (int32_t i = 0; i < folded.length();) {
    UChar32 c = folded.char32At(i);
    i += U16_LENGTH(c);
    if (isWhitespace(c)) {
      blank = true;
      continue;
    }
    // A blank is written only once a visible character follows, which drops blanks at both ends
    // and joins runs: " Blue \t Moon " gives "blue moon".
    if (blank && !key.isEmpty()) key.append(u' ');
    blank = false;
    key.append(c);
  }
  return toUtf8(key);
}

std::vector<PlacedTrack> placeDiscography(const std::vector<ReleaseTracks>& releases) {
  std::vector<PlacedTrack> placed;
  std::set<std::string> takenIds;
  std::map<std::string, std::vector<std::optional<std::int64_t>>> lengthsByTitle;
  std::set<std::string> usedFolders;
  int order = kFirstOrder;
  for (const auto& entry : releases) {
    std::optional<std::string> subfolder;
    for (std::size_t position = 0; position < entry.tracks.size(); ++position) {
      const auto& track = entry.tracks[position];
      if (takenIds.count(track.id)) continue;
      auto key = titleKey(track.title);
      auto& lengths = lengthsByTitle[key];
      // A track without a length is never a repeat by title, only by id. Otherwise it is compared
      // with the length of each track kept so far under the same title.
      bool repeat = track.durationMs && std::any_of(lengths.begin(), lengths.end(), [&](auto ms) {
                      return ms && std::llabs(*ms - *track.durationMs) <= kDuplicateWindowMs;
                    });
      if (repeat) continue;
      takenIds.insert(track.id);
      lengths.push_back(track.durationMs);
      // The folder is named at the first kept track, so a release made up of repeats uses up no
      // name.
      if (!subfolder) subfolder = subfolderFor(entry.release, usedFolders);
      // The number counts dropped tracks too, the order does not: if the second of three tracks
      // repeats, the others get numbers 1 and 3 but consecutive orders.
      placed.push_back({track, Placement{order++, static_cast<int>(position) + 1, subfolder}});
    }
  }
  return placed;
}

Task<std::vector<PlacedTrack>> gatherDiscography(std::string artistId, std::string artistName,
                                                 CancelToken signal, DiscographySource source) {
  auto work = std::make_shared<Work>();
  std::optional<std::int64_t> offset = 0;
  while (offset) {
    auto slice = co_await source.releases(artistId, *offset, signal);
    for (auto& release : slice.items) work->releases.push_back({std::move(release), {}});
    offset = slice.next;
  }
  // The sort must be stable to keep the source's order within a type.
  std::stable_sort(work->releases.begin(), work->releases.end(), [](const auto& a, const auto& b) {
    return releaseTypeRank(a.release.type) < releaseTypeRank(b.release.type);
  });

  std::vector<Future<void>> workers;
  for (int i = 0; i < kReleaseWorkers; ++i) {
    workers.push_back(spawn(releaseWorker(work, artistName, source, signal)));
  }
  for (auto& worker : workers) co_await worker.wait();
  co_return placeDiscography(work->releases);
}

}  // namespace sondrel::catalogue
