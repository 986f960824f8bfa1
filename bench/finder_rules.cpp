// How long judging one track's search results takes: every rule of the
// matching ladder over a YouTube Music answer of 20 and a YouTube list of 20
// results in which nothing matches, the slowest case (every step runs), and
// the guards' reading of the same lists before each step.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/finder/alias_candidates.h"
#include "core/finder/candidate_rules.h"
#include "core/finder/duration_rules.h"
#include "core/finder/match_guards.h"

int main() {
  using namespace sondrel::finder;
  const std::vector<std::string> artists{"Mara Vell", "K/Z"};
  const std::string title = "Night Drive (feat. K/Z) - 2011 Remaster";
  const std::int64_t duration = 241;
  const char* shapes[] = {"%s (Cover)",         "%s [Karaoke Version]", "Mara Vell - %s (Live)",
                          "%s slowed + reverb", "夜明けの街 %s",        "Другая песня %s"};
  Candidates list;
  for (int i = 0; i < 20; ++i) {
    char text[160];
    std::snprintf(text, sizeof text, shapes[i % 6], i % 2 ? "Night Drive" : "Other Song");
    list.push_back({.url = "https://www.youtube.com/watch?v=" + std::to_string(i),
                    .title = text,
                    .duration = 180 + i * 7,
                    .artists = {"Channel " + std::to_string(i)},
                    .views = 1000 * i,
                    .provider = "youtube",
                    .rank = i});
  }
  auto timed = [](auto&& judge) {
    std::vector<double> runs;
    for (int run = 0; run < 30; ++run) {
      auto start = std::chrono::steady_clock::now();
      judge();
      std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
      runs.push_back(spent.count());
    }
    std::sort(runs.begin(), runs.end());
    return runs;
  };
  auto print = [](const char* what, const std::vector<double>& runs) {
    std::printf("%s over 2 x 20 results: median %.2f ms, best %.2f ms, worst %.2f ms\n", what,
                runs[runs.size() / 2], runs.front(), runs.back());
  };
  std::size_t found = 0;
  print("all rules for one track", timed([&] {
          for (int site = 0; site < 2; ++site) {
            found += confirmedMatch(title, artists, duration, list).has_value();
            found +=
                aliasCandidates(plausibleCandidates(title, duration, list, artists), title, artists)
                    .size();
            found += pickClosest(title, duration, list, artists, site == 1).has_value();
          }
          found += soleArtistDurationMatch(artists, title, duration, list).has_value();
          found +=
              aliasCandidates(durationTwins(artists, title, duration, list), title, artists).size();
        }));
  // Each step's list of the run above goes through the guards first.
  const TrackView track{.title = title, .artists = artists, .duration = duration};
  std::size_t admittedCount = 0;
  print("the guards for one track", timed([&] {
          GuardContext context(track, artists);
          for (int step = 0; step < 4; ++step) {
            admittedCount += admitted(context, list, Stage::byTitle).size();
          }
          admittedCount += admitted(context, list, Stage::byLength).size();
        }));
  std::printf("(%zu candidates admitted in all)\n", admittedCount);
  return found == 0 ? 0 : 1;
}
