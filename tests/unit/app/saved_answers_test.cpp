// What a command answered is on disk by the time the page has the answer:
// a crash right after must not undo it. A save that fails is told.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/unit/app/app_kit.h"

namespace sondrel::app::testing {
namespace {
namespace fs = std::filesystem;

// The key joins batch id and track id with a colon, so item("b1", "t1", "failed") is stored under
// "b1:t1", the form in which the commands below name an item.
Json item(const std::string& batchId, const std::string& trackId, const std::string& state) {
  return {{"key", batchId + ":" + trackId},
          {"batchId", batchId},
          {"track", Json(track(trackId, "Track " + trackId))},
          {"format", "mp3"},
          {"state", state},
          {"attempts", 2}};
}

// One finished batch with a failed track, one with a finished track.
Json history(const std::string& music) {
  // The two batches differ so that each command has something to change: "b1" holds a failed item
  // to retry, pick for or cancel, "b2" a finished one to remove or clear.
  return {{"batches",
           {{{"id", "b1"},
             {"title", "One"},
             {"createdAt", 1},
             {"done", true},
             {"folder", music + "/One"}},
            {{"id", "b2"},
             {"title", "Two"},
             {"createdAt", 2},
             {"done", true},
             {"folder", music + "/Two"}}}},
          {"items", {item("b1", "t1", "failed"), item("b2", "t2", "done")}}};
}

// The result points into `queue` itself, so it lasts only as long as that document stays alive and
// unchanged. Iterating by reference matters: with a copy, the address returned would be that of a
// loop variable. No match gives nullptr.
const Json* savedItem(const Json& queue, const std::string& key) {
  for (const auto& entry : queue["items"])
    if (entry["key"] == key) return &entry;
  return nullptr;
}

// Same contract as savedItem, but for batches; the removal cases rely on nullptr meaning that the
// batch is no longer in the file.
const Json* savedBatch(const Json& queue, const std::string& id) {
  for (const auto& entry : queue["batches"])
    if (entry["id"] == id) return &entry;
  return nullptr;
}

// The hanging runs end before the core does.
void endRuns(AppKit& kit) {
  // The ids are copied out first, so that no loop is walking the queue's own list while
  // cancel_batch works on it.
  std::vector<std::string> ids;
  for (const auto& batch : kit.core->queue().batches()) ids.push_back(batch->id);
  for (const auto& id : ids) kit.call("cancel_batch", {{"batchId", id}});
  // Cancelled runs need turns of the loop to unwind. The number of turns is fixed, so a run that
  // never ended could not block the test here.
  for (int turn = 0; turn < 100; ++turn) kit.loop.run(yieldNow());
}

TEST(SavedAnswers, EveryChangeIsOnDiskWhenItIsAnswered) {
  struct Case {
    std::string command;
    Json args;
    std::function<bool(const Json& queue, const Json& settings)> saved;
  };
  const std::vector<Case> cases = {
      {"enqueue",
       {{"source", "s3"}, {"title", "Three"}, {"tracks", {Json(track("t3", "Third"))}}},
       [](const Json& queue, const Json&) {
         // The history has two batches, so the new one is the third, at index 2. Its id is chosen
         // by the app, which is why the item's key is built from the saved id rather than written
         // out.
         return queue["batches"].size() == 3 &&
                savedItem(queue, queue["batches"][2]["id"].get<std::string>() + ":t3");
       }},
      {"retry",
       {{"key", "b1:t1"}},
       [](const Json& queue, const Json&) {
         // Anything but "failed" will do, since the item may be waiting or already running when
         // the file is read.
         return savedItem(queue, "b1:t1")->value("state", "") != "failed";
       }},
      {"pick",
       {{"key", "b1:t1"}, {"candidate", {{"url", "https://www.youtube.com/watch?v=picked"}}}},
       [](const Json& queue, const Json&) {
         return savedItem(queue, "b1:t1")->value("matchedBy", "") == "picked";
       }},
      {"retry_failed",
       {{"batchId", "b1"}},
       [](const Json& queue, const Json&) {
         return savedItem(queue, "b1:t1")->value("state", "") != "failed";
       }},
      {"cancel_batch",
       {{"batchId", "b1"}},
       [](const Json& queue, const Json&) {
         return savedBatch(queue, "b1")->value("cancelled", false);
       }},
      {"remove_batch",
       {{"batchId", "b2"}},
       [](const Json& queue, const Json&) { return !savedBatch(queue, "b2"); }},
      {"clear_finished", Json::object(),
       [](const Json& queue, const Json&) { return !savedBatch(queue, "b2"); }},
      {"save_settings",
       {{"patch", {{"theme", "light"}}}},
       [](const Json&, const Json& settings) { return settings.value("theme", "") == "light"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Each case gets a kit of its own and so starts from the same history; remove_batch and
    // clear_finished both need "b2" to be there still.
    AppKit kit;
    kit.saveQueue(history(kit.music()));
    // With a hanging engine, an item set going again cannot run to its end and change state before
    // the file is read.
    kit.engineHangs = true;
    kit.start();
    auto answer = kit.call(c.command, c.args);
    ASSERT_TRUE(answer.ok) << answer.body.dump();
    // Read at once, as a restart after a crash would.
    std::string settingsFile = kit.temp / "data/settings.json";
    Json queue = Json::parse(readWholeFile(kit.temp / "data/queue.json"));
    // queue.json is there from saveQueue, but nothing here has written settings.json before the
    // command. Cases that leave settings alone get a null Json, which their checks ignore.
    Json settings = fs::exists(settingsFile) ? Json::parse(readWholeFile(settingsFile)) : Json{};
    EXPECT_TRUE(c.saved(queue, settings));
    endRuns(kit);
  }
}

// Four commands meet the failure but two notices are expected, one for each file: a repeated
// failure on the same file is not told again. The answers stay ok, because the failure travels as
// an event and not in the answer.
TEST(SavedAnswers, AFailingSaveIsToldToThePageOnce) {
  AppKit kit;
  kit.start();
  // `/` binds tighter than `+`, so the path is joined before it is appended to the text.
  std::string reason = "No space left on " + kit.temp / "data";
  kit.host.failingWrites = reason;
  EXPECT_TRUE(kit.call("save_settings", {{"patch", {{"theme", "light"}}}}).ok);
  EXPECT_TRUE(kit.call("save_settings", {{"patch", {{"theme", "system"}}}}).ok);
  EXPECT_TRUE(kit.call("clear_finished").ok);
  EXPECT_TRUE(kit.call("enqueue", {{"title", "One"}, {"tracks", {Json(track("t1", "First"))}}}).ok);
  std::vector<std::string> notices;
  for (const auto& [name, payload] : kit.events())
    if (name == "notice") notices.push_back(payload.value("message", ""));
  // Comparing the whole list checks the order too: settings.json fails first because save_settings
  // is called first.
  EXPECT_EQ(notices, (std::vector<std::string>{"Could not save settings.json: " + reason,
                                               "Could not save queue.json: " + reason}));
  // Writes work again before the kit is torn down.
  kit.host.failingWrites.reset();
}

}  // namespace
}  // namespace sondrel::app::testing
