// The finder over the labelled sets, served by fixture servers in the sites'
// own answer shapes: precision and recall of the ladder alone and with its
// guards, side by side, how often picks above and below a confidence of 0.8
// are right, with every wrong or missed track and why. The rules were tuned
// on the first set and the first two held-out sets; the blind set was
// written apart from them and only measures. Run
// `SONDREL_SOURCE_DIR=$PWD build/tests/test_finder
// --gtest_filter='MatchingEvaluation.*'` to read the report.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "core/finder/match_guards.h"
#include "core/finder/search_answers.h"
#include "core/finder/source_finder.h"
#include "core/finder/unicode_text.h"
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
  // One handler serves the whole run. It looks up the track in hand at each request, so moving on
  // to the next track needs no new routes.
  StandInSites() {
    server_.handle(
        "POST", "/youtubei/v1/search",
        [this](const sondrel::testing::FixtureRequest& request) { return answer(request); });
  }

  SourceMatch find(const LabelledTrack& labelled, Guards guards) {
    {
      // The lock has to be released before the loop runs: answer() takes the same mutex to serve
      // the searches that run() waits for, so holding it here would block both for good.
      std::lock_guard lock(mutex_);
      current_ = &labelled;
    }
    // The live services send real requests, which routed_ leads to the fixture server, so the
    // finder's own request and parsing code is measured too. Spotify's search alone is replaced.
    FinderServices services = FinderServices::live();
    // Spotify's search minds neither case nor spacing.
    services.spotify = [&labelled](std::string text, int) -> Task<Json> {
      for (const auto& [known, answer] : labelled.spotifyAnswers) {
        if (compactTitle(known) == compactTitle(text)) co_return answer;
      }
      // An unknown name gets an empty list and not an error, as from a search that found nobody.
      co_return Json{{"artists", {{"items", Json::array()}}}};
    };
    return loop_.run(findSource(labelled.track, {}, services, guards));
  }

 private:
  sondrel::testing::FixtureResponse answer(const sondrel::testing::FixtureRequest& request) {
    std::lock_guard lock(mutex_);
    const Json* answer = &current_->videoAnswer;
    // Both sites are asked at the same path, so the Origin header is what tells them apart.
    if (request.header("origin") == "https://music.youtube.com") {
      answer = &current_->musicAnswer;
    } else if (Json::parse(request.body).value("query", "") == current_->track.title) {
      // A query equal to the bare title is the finder's second YouTube search; the first one has
      // the artist in front and gets videoAnswer.
      answer = &current_->titleOnlyAnswer;
    }
    return sondrel::testing::FixtureResponse::json(answer->dump());
  }

  sondrel::testing::FixtureServer server_;
  // Declared after server_, which it is built from. Members are destroyed in reverse order, so the
  // routing ends before the server does.
  sondrel::testing::RoutedHosts routed_{{"music.youtube.com", "www.youtube.com"}, server_};
  AppLoop loop_;
  std::mutex mutex_;
  // Not owned: it points into the caller's set. answer() reads through it without a check, so
  // find() has to set it before a search can arrive.
  const LabelledTrack* current_ = nullptr;
};

// Takes everything after the first "v=", so the id has to be the last thing in the address:
// ".../watch?v=own" gives "own".
std::string videoId(const std::string& url) {
  return url.substr(url.find("v=") + 2);
}

struct Verdict {
  std::string picked;  // video id, or empty
  std::string by;      // strategy, or failure class
  double confidence = 0;
  bool right = false;
};

Verdict judge(const LabelledTrack& labelled, const SourceMatch& match) {
  Verdict verdict{.by = match.ok ? match.matchedBy : match.failureClass};
  if (match.ok) {
    verdict.picked = videoId(match.url);
    // A pick without a confidence counts as 0, which puts it among the unsure ones.
    verdict.confidence = match.confidence.value_or(0);
  }
  // There are two ways to be right: picking one of the labelled uploads, or picking nothing when
  // no upload is the recording. Any pick for a track without a recording is wrong.
  verdict.right = match.ok ? labelled.expected.contains(verdict.picked) : labelled.expected.empty();
  return verdict;
}

// What the guards say of the recording's uploads, for a track they missed.
std::string guardsOnTheRecording(const LabelledTrack& labelled) {
  GuardContext context(trackView(labelled.track), trackView(labelled.track).artists);
  std::string notes;
  for (const Candidates& answer :
       {youTubeMusicCandidates(labelled.musicAnswer), youTubeCandidates(labelled.videoAnswer),
        youTubeCandidates(labelled.titleOnlyAnswer)}) {
    // The whole answer is folded before the first upload is judged, because refusal() weighs each
    // one against its neighbours. Each answer is kept apart for the same reason.
    Candidates folded;
    for (const auto& candidate : answer) folded.push_back(foldedCandidate(candidate));
    for (const auto& candidate : folded) {
      std::string id = videoId(candidate.url);
      // An upload often turns up in more than one answer. The first verdict on it is kept, and
      // finding its id in the notes is how the repeats are noticed.
      if (!labelled.expected.contains(id) || notes.find(id) != std::string::npos) continue;
      const Guard* guard = refusal(context, candidate, folded, Stage::byTitle);
      notes += "; " + id +
               (guard ? " refused as \"" + std::string(guard->name) + "\""
                      : " admitted by the guards, taken by no strategy");
    }
  }
  return notes;
}

// A pick this sure or more is meant to be right nearly always.
constexpr double kSure = 0.8;

// Running counts for one ladder over one set. Take 100 tracks, 90 of them with a recording, and 85
// picks of which 80 are right: precision is 80/85 = 0.941 and recall is 80/90 = 0.889.
struct Tally {
  int picks = 0;
  int rightPicks = 0;
  int withRecording = 0;
  int sure[2] = {0, 0};  // [wrong, right] picks of confidence kSure or more
  int unsure[2] = {0, 0};

  void add(const LabelledTrack& labelled, const Verdict& verdict) {
    // Counted before the return below, so that a missed recording lowers recall. A track that has
    // no recording and gets no pick changes neither figure.
    if (!labelled.expected.empty()) ++withRecording;
    if (verdict.picked.empty()) return;
    ++picks;
    if (verdict.right) ++rightPicks;
    // The bool serves as the index: false adds to slot 0, the wrong picks, and true to slot 1, the
    // right ones.
    ++(verdict.confidence >= kSure ? sure : unsure)[verdict.right];
  }
  static std::string share(const int (&count)[2]) {
    char text[48];
    int all = count[0] + count[1];
    std::snprintf(text, sizeof text, "%.3f (%d/%d)", all ? double(count[1]) / all : 1.0, count[1],
                  all);
    return text;
  }
  // The text spells out 0.8 by itself, so a change to kSure has to be repeated here.
  std::string confidenceFigures() const {
    return "precision at confidence >= 0.8: " + share(sure) + "  below: " + share(unsure);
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

struct TrackRun {
  const LabelledTrack* labelled;
  Verdict alone;
  Verdict guarded;
};

// at() throws for an id that has no title. The first test below checks the labels for exactly
// that.
std::string expectation(const LabelledTrack& labelled) {
  if (labelled.expected.empty()) return "none";
  std::string text;
  for (const auto& id : labelled.expected) {
    text += (text.empty() ? "" : " or ") + id + " \"" + labelled.titles.at(id) + "\"";
  }
  return text;
}

// Called for verdicts that are not right. The guards' opinion is added only to a miss of the
// guarded ladder, since the other one never asked them.
std::string reason(const LabelledTrack& labelled, const Verdict& verdict, bool withGuards) {
  if (verdict.picked.empty()) {
    return "missed: " + verdict.by + "; the recording is " + expectation(labelled) +
           (withGuards ? guardsOnTheRecording(labelled) : "");
  }
  char confidence[32];
  std::snprintf(confidence, sizeof confidence, " (confidence %.2f)", verdict.confidence);
  return "wrong: " + verdict.by + " picked " + verdict.picked + " \"" +
         labelled.titles.at(verdict.picked) + "\"" + confidence + "; the recording is " +
         expectation(labelled);
}

// The mean confidence of right and of wrong picks.
std::string confidenceFigures(const std::vector<TrackRun>& runs, bool withGuards) {
  double sum[2] = {0, 0};
  int count[2] = {0, 0};
  for (const auto& run : runs) {
    const Verdict& verdict = withGuards ? run.guarded : run.alone;
    // A miss has confidence 0 and would drag the mean down, so tracks without a pick are left out.
    if (verdict.picked.empty()) continue;
    sum[verdict.right] += verdict.confidence;
    ++count[verdict.right];
  }
  char text[96];
  std::snprintf(text, sizeof text, "mean confidence of right picks %.2f, of wrong picks %.2f",
                count[1] ? sum[1] / count[1] : 0.0, count[0] ? sum[0] / count[0] : 0.0);
  return text;
}

void report(std::ostream& out, const std::string& name, const std::vector<TrackRun>& runs,
            const Tally& alone, const Tally& guarded) {
  out << "\nMatching evaluation over the " << runs.size() << " tracks of " << name << "\n";
  out << "  ladder alone:       " << alone.figures() << "\n";
  out << "  ladder with guards: " << guarded.figures() << "\n";
  out << "  ladder alone:       " << confidenceFigures(runs, false) << "\n";
  out << "  ladder with guards: " << confidenceFigures(runs, true) << "\n";
  out << "  ladder alone:       " << alone.confidenceFigures() << "\n";
  out << "  ladder with guards: " << guarded.confidenceFigures() << "\n\n";
  // A vector searched from the front keeps the families in the order in which the set first names
  // them.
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
      // A bool adds 0 or 1. Rightly picking nothing counts as right here, so these sums can exceed
      // the right picks in the figures above.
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
          << ": " << labelled.note << ")\n      " << reason(labelled, verdict, withGuards) << "\n";
    }
  }
  out << std::endl;
}

struct Evaluation {
  Tally alone;
  Tally guarded;
};

// Runs each track twice against the same answers, first without and then with the guards, so that
// any difference between the two columns is due to the guards.
Evaluation evaluated(const std::string& name, const std::vector<LabelledTrack>& set) {
  StandInSites sites;
  std::vector<TrackRun> runs;
  Evaluation evaluation;
  for (const auto& labelled : set) {
    TrackRun run{.labelled = &labelled,
                 .alone = judge(labelled, sites.find(labelled, Guards::off)),
                 .guarded = judge(labelled, sites.find(labelled, Guards::on))};
    evaluation.alone.add(labelled, run.alone);
    evaluation.guarded.add(labelled, run.guarded);
    runs.push_back(run);
  }
  report(std::cout, name, runs, evaluation.alone, evaluation.guarded);
  return evaluation;
}

// An expected id that none of the answers holds could never be picked and would pass for a miss of
// the finder, so the labels are checked on their own.
TEST(MatchingEvaluation, LabelsNameResultsOfTheirOwnTrack) {
  for (const auto& set :
       {testing::loadLabelledSet(), testing::loadHeldOutSet(testing::HeldOut::first),
        testing::loadHeldOutSet(testing::HeldOut::unseen),
        testing::loadHeldOutSet(testing::HeldOut::blind)}) {
    for (const auto& labelled : set) {
      for (const auto& id : labelled.expected) {
        EXPECT_TRUE(labelled.titles.contains(id)) << labelled.key << ": " << id;
      }
    }
  }
}

// Goals are set for the guarded ladder alone; the figures without guards are printed for
// comparison.
TEST(MatchingEvaluation, GuardsMeetTheirGoalsOnTheLabelledSet) {
  Evaluation evaluation = evaluated("the labelled set", testing::loadLabelledSet());
  EXPECT_GE(evaluation.guarded.precision(), 0.99);
  EXPECT_GE(evaluation.guarded.recall(), 0.93);
}

// The first two held-out sets have since been tuned on; the blind one only
// measures.
TEST(MatchingEvaluation, MeasuresTheHeldOutSets) {
  // GTEST_SKIP returns from the test, so the sets listed after a missing one are not measured
  // either.
  for (auto [which, name] : {std::pair{testing::HeldOut::first, "the first held-out set"},
                             std::pair{testing::HeldOut::unseen, "the unseen set"},
                             std::pair{testing::HeldOut::blind, "the blind set"}}) {
    std::vector<LabelledTrack> set = testing::loadHeldOutSet(which);
    if (set.empty()) GTEST_SKIP() << name << " is not in the tree";
    // The result is dropped on purpose of measuring alone: no figure of these sets can fail the
    // test.
    evaluated(name, set);
  }
}

}  // namespace
}  // namespace sondrel::finder
