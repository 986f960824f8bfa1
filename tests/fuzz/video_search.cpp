// The video sites' search answers: read into candidates, then through the
// whole matching ladder for a track, as if both sites had answered so to
// every query. The input is one JSON object: the track ("title", "artists",
// "duration" in seconds) and the answers ("music", "video", "spotify").

#include <algorithm>

#include "core/finder/search_answers.h"
#include "core/finder/source_finder.h"
#include "core/runtime/app_loop.h"
#include "core/runtime/json_path.h"
#include "core/runtime/json_text.h"
#include "tests/fuzz/fuzz_check.h"

using namespace sondrel;
using namespace sondrel::finder;
using sondrel::fuzz::require;

namespace {

void checkCandidates(const Candidates& candidates, const char* provider) {
  for (const auto& candidate : candidates) {
    // With an empty id, watchUrl gives the bare prefix; rfind from position 0 compares only the
    // start of the address.
    require(candidate.url.rfind(watchUrl(""), 0) == 0, "a candidate is a watch page");
    require(candidate.provider == provider, "a candidate names its site");
    require(!candidate.duration || *candidate.duration >= 0, "a duration is not negative");
    require(!candidate.views || *candidate.views >= 0, "a view count is not negative");
  }
}

// Builds a track from whatever the input holds: a missing title becomes empty, and artists that
// are not text are skipped. The artists share one id, so only their names tell them apart.
catalogue::Track trackOf(const Json& input) {
  catalogue::Track track;
  track.id = "track";
  track.title = textOf(jsonAt(input, "title")).value_or("");
  for (const auto& artist : listOf(jsonAt(input, "artists"))) {
    if (auto name = textOf(artist)) track.artists.push_back({*name, "artistId"});
  }
  if (auto seconds = integerOf(jsonAt(input, "duration"))) {
    // A duration out of range is left unset rather than clamped. The upper bound keeps the product
    // small: 999,999 seconds become 999,999,000 ms.
    if (*seconds >= 0 && *seconds < 1'000'000) track.durationMs = *seconds * 1000;
  }
  return track;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so one loop serves the whole run instead of being built for each input.
  static AppLoop loop;
  const Json input = parseJson(sondrel::fuzz::textOf(data, size));
  const Json& music = jsonAt(input, "music");
  const Json& video = jsonAt(input, "video");
  const Candidates musicFound = youTubeMusicCandidates(music);
  const Candidates videoFound = youTubeCandidates(video);
  checkCandidates(musicFound, "ytmusic");
  checkCandidates(videoFound, "youtube");

  FinderServices services{
      .youTubeMusic = [&](std::string, CancelToken) -> Task<Candidates> { co_return musicFound; },
      .youTube = [&](std::string, CancelToken) -> Task<Candidates> { co_return videoFound; },
      .spotify = [&](std::string, int) -> Task<Json> { co_return jsonAt(input, "spotify"); }};
  const SourceMatch match = loop.run(findSource(trackOf(input), {}, services));
  if (match.ok) {
    // Compares addresses only, so a match may differ from its candidate in other fields. The
    // Spotify answer is not searched: a match has to come from one of the two video lists.
    const auto found = [&](const Candidates& list) {
      return std::any_of(list.begin(), list.end(),
                         [&](const auto& c) { return c.url == match.url; });
    };
    require(found(musicFound) || found(videoFound), "the match is one of the candidates");
    require(!match.confidence || (*match.confidence >= 0 && *match.confidence <= 1),
            "a confidence lies between 0 and 1");
  } else {
    require(match.candidates.size() <= 15, "at most fifteen closest candidates");
  }
  // The text is dropped; the call is there to show that the result can be written out, whether or
  // not a match was found.
  dumpJson(Json(match));
  return 0;
}
