// The finder over the labelled set, served by fixture servers in the sites'
// own answer shapes: precision and recall of the ladder alone and with its
// guards, side by side, with every wrong or missed track and why. Run
// `build/tests/test_finder --gtest_filter='MatchingEvaluation.*'` to read
// the report.

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>

#include "core/finder/source_finder.h"
#include "core/runtime/app_loop.h"
#include "tests/support/fixture_server.h"
#include "tests/support/routed_hosts.h"
#include "tests/unit/finder/labelled_set.h"

namespace sondrel::finder {
namespace {

using testing::LabelledTrack;

// The two video sites answering from the track in hand, and Spotify's
// artist search answering from its list of names.
class StandInSites {
 public:
  StandInSites() {
    server_.handle("POST", "/youtubei/v1/search",
                   [this](const sondrel::testing::FixtureRequest& r) {
                     std::lock_guard lock(mutex_);
                     std::string query = Json::parse(r.body).value("query", "");
                     if (r.header("origin") == "https://music.youtube.com") {
                       return sondrel::testing::FixtureResponse::json(current_->musicAnswer.dump());
                     }
                     bool titleAlone = query == current_->track.title;
                     return sondrel::testing::FixtureResponse::json(
                         (titleAlone ? current_->titleOnlyAnswer : current_->videoAnswer).dump());
                   });
  }

  SourceMatch find(const LabelledTrack& labelled, Guards guards) {
    {
      std::lock_guard lock(mutex_);
      current_ = &labelled;
    }
    FinderServices services = FinderServices::live();
    services.spotify = [&labelled](std::string text, int) -> Task<Json> {
      Json items = Json::array();
      auto found = labelled.spotifyArtists.find(text);
      if (found != labelled.spotifyArtists.end()) {
        for (const auto& id : found->second) {
          items.push_back({{"data", {{"uri", "spotify:artist:" + id}}}});
        }
      }
      co_return Json{{"artists", {{"items", items}}}};
    };
    return loop_.run(findSource(labelled.track, {}, services, guards));
  }

 private:
  sondrel::testing::FixtureServer server_;
  sondrel::testing::RoutedHosts routed_{{"music.youtube.com", "www.youtube.com"}, server_};
  AppLoop loop_;
  std::mutex mutex_;
  const LabelledTrack* current_ = nullptr;
};

std::string videoId(const std::string& url) {
  return url.substr(url.find("v=") + 2);
}

struct Verdict {
  std::string picked;  // video id, or empty
  std::string by;      // strategy, or failure class
  bool right = false;
};

Verdict judge(const LabelledTrack& labelled, const SourceMatch& match) {
  Verdict verdict{.by = match.ok ? match.matchedBy : match.failureClass};
  if (match.ok) verdict.picked = videoId(match.url);
  verdict.right = match.ok ? labelled.expected.contains(verdict.picked) : labelled.expected.empty();
  return verdict;
}

struct Tally {
  int picks = 0;
  int rightPicks = 0;
  int withRecording = 0;

  void add(const LabelledTrack& labelled, const Verdict& verdict) {
    if (!labelled.expected.empty()) ++withRecording;
    if (verdict.picked.empty()) return;
    ++picks;
    if (verdict.right) ++rightPicks;
  }
  double precision() const { return picks ? double(rightPicks) / picks : 1.0; }
  double recall() const { return withRecording ? double(rightPicks) / withRecording : 1.0; }
  std::string figures() const {
    char text[96];
    std::snprintf(text, sizeof text, "precision %.3f (%d/%d)  recall %.3f (%d/%d)", precision(),
                  rightPicks, picks, recall(), rightPicks, withRecording);
    return text;
  }
};

std::string expectation(const LabelledTrack& labelled) {
  if (labelled.expected.empty()) return "none";
  std::string text;
  for (const auto& id : labelled.expected) {
    text += (text.empty() ? "" : " or ") + id + " \"" + labelled.titles.at(id) + "\"";
  }
  return text;
}

std::string reason(const LabelledTrack& labelled, const Verdict& verdict) {
  if (verdict.picked.empty()) {
    return "missed: " + verdict.by + "; the recording is " + expectation(labelled);
  }
  return "wrong: " + verdict.by + " picked " + verdict.picked + " \"" +
         labelled.titles.at(verdict.picked) + "\"; the recording is " + expectation(labelled);
}

struct TrackRun {
  const LabelledTrack* labelled;
  Verdict alone;
  Verdict guarded;
};

void report(std::ostream& out, const std::vector<TrackRun>& runs, const Tally& alone,
            const Tally& guarded) {
  out << "\nMatching evaluation over " << runs.size() << " labelled tracks\n";
  out << "  ladder alone:       " << alone.figures() << "\n";
  out << "  ladder with guards: " << guarded.figures() << "\n\n";
  std::vector<std::string> families;
  for (const auto& run : runs) {
    if (std::find(families.begin(), families.end(), run.labelled->family) == families.end()) {
      families.push_back(run.labelled->family);
    }
  }
  out << "  by family (right / tracks): alone | guarded\n";
  for (const auto& family : families) {
    int count = 0, rightAlone = 0, rightGuarded = 0;
    for (const auto& run : runs) {
      if (run.labelled->family != family) continue;
      ++count;
      rightAlone += run.alone.right;
      rightGuarded += run.guarded.right;
    }
    char line[160];
    std::snprintf(line, sizeof line, "    %-34s %2d/%-2d | %2d/%-2d\n", family.c_str(), rightAlone,
                  count, rightGuarded, count);
    out << line;
  }
  for (bool withGuards : {false, true}) {
    out << "\n  wrong or missed, ladder " << (withGuards ? "with guards" : "alone") << ":\n";
    for (const auto& run : runs) {
      const Verdict& verdict = withGuards ? run.guarded : run.alone;
      if (verdict.right) continue;
      const LabelledTrack& labelled = *run.labelled;
      out << "    [" << labelled.key << "] " << labelled.track.title << " (" << labelled.family
          << ": " << labelled.note << ")\n      " << reason(labelled, verdict) << "\n";
    }
  }
  out << std::endl;
}

TEST(MatchingEvaluation, LabelsNameResultsOfTheirOwnTrack) {
  for (const auto& labelled : testing::loadLabelledSet()) {
    for (const auto& id : labelled.expected) {
      EXPECT_TRUE(labelled.titles.contains(id)) << labelled.key << ": " << id;
    }
  }
}

TEST(MatchingEvaluation, GuardsMeetTheirGoalsOnTheLabelledSet) {
  std::vector<LabelledTrack> set = testing::loadLabelledSet();
  StandInSites sites;
  std::vector<TrackRun> runs;
  Tally alone, guarded;
  for (const auto& labelled : set) {
    TrackRun run{.labelled = &labelled,
                 .alone = judge(labelled, sites.find(labelled, Guards::off)),
                 .guarded = judge(labelled, sites.find(labelled, Guards::on))};
    alone.add(labelled, run.alone);
    guarded.add(labelled, run.guarded);
    runs.push_back(run);
  }
  report(std::cout, runs, alone, guarded);
  EXPECT_GE(guarded.precision(), 0.97);
  EXPECT_GE(guarded.recall(), 0.90);
}

}  // namespace
}  // namespace sondrel::finder
