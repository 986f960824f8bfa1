/*
 * Drives the page commands through AppKit::call and checks their answers, the calls that reach the
 * window and the events published. The SavedHistory tests start from a prepared queue.json and
 * cover which paths may be named, revealed and played. The queue tests keep a mirror of the state,
 * apply the published changes to it and compare it with a fresh snapshot. The rest cover the
 * settings and engine records, running with and without a window, and the notices file.
 */
#include "core/app/app_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/app/page_api.h"
#include "core/runtime/app_identity.h"
#include "core/runtime/clock.h"
#include "core/runtime/path_text.h"
#include "tests/unit/app/app_kit.h"

namespace sondrel::app::testing {
namespace {
namespace fs = std::filesystem;

// A restored history: one saved file that is there, one that is gone, a
// batch with a folder not made yet, one without a folder and one with no
// saved file.
class SavedHistory : public ::testing::Test {
 protected:
  // The files and queue.json must be in place before start(), which is when the core reads them.
  // The Lost folder is made without its file and the New folder is not made at all, since the
  // reveal cases depend on both.
  void SetUp() override {
    fs::create_directories(kit.music() + "/Kept");
    writeWholeFile(kept(), "audio");
    fs::create_directories(kit.music() + "/Lost");
    kit.saveQueue(
        Json{{"batches",
              {batch("b1", kit.music() + "/Kept"), batch("b2", kit.music() + "/New"),
               batch("b3", ""), batch("b4", ""), batch("b5", elsewhere())}},
             {"items",
              {item("b1", "t1", kept()), item("b1", "t2", lost()), item("b3", "t3", std::nullopt),
               item("b3", "t1", kept()), item("b4", "t4", std::nullopt)}},
             {"library", {{"t1", kept()}, {"t2", lost()}}}});
    kit.start();
  }
  // Marked done, so a restored batch counts as finished.
  static Json batch(const std::string& id, const std::string& folder) {
    return Json{{"id", id}, {"title", id}, {"createdAt", 1}, {"done", true}, {"folder", folder}};
  }
  // The path decides the whole outcome: with one the item is done at 100, without one it is failed
  // at 0 and has no "path" key.
  static Json item(const std::string& batchId, const std::string& trackId,
                   std::optional<std::string> path) {
    Json item{{"key", batchId + ":" + trackId},
              {"batchId", batchId},
              {"track", track(trackId, trackId)},
              {"index", 0},
              {"format", "mp3"},
              {"state", path ? "done" : "failed"},
              {"progress", path ? 100 : 0},
              {"attempts", 1}};
    if (path) item["path"] = *path;
    return item;
  }
  std::string kept() const { return kit.music() + "/Kept/01 Artist - t1.mp3"; }
  // Outside the download folder, as only an edited queue.json names it.
  std::string elsewhere() const { return kit.music() + "/../Elsewhere"; }
  std::string lost() const { return kit.music() + "/Lost/02 Artist - t2.mp3"; }

  AppKit kit;
};

TEST(PageApi, EveryDeclaredCommandHasItsHandlerAndNoOtherIsServed) {
  AppKit kit;
  kit.start();
  std::vector<std::string> declared;
  for (const auto& command : pageCommands()) declared.push_back(command.name);
  // names() is expected in sorted order, so the declared list is sorted before comparing; its own
  // order does not matter. A command missing on either side makes the lists differ.
  std::sort(declared.begin(), declared.end());
  EXPECT_EQ(kit.app->commands().names(), declared);
  // Registering a handler for a name that is not declared must throw, which keeps the two lists
  // from drifting apart.
  EXPECT_THROW(kit.app->handle("read_text", [](Json) -> Task<Json> { co_return nullptr; }),
               std::logic_error);
}

// Dummy values of the declared types, for the arguments around a path.
Json dummyOf(const std::string& type) {
  // The tests run in order, and a type that none of them matches gets an object with a track's
  // basic fields.
  if (type.starts_with("string")) return "x";
  if (type == "number") return 0;
  if (type == "boolean") return false;
  if (type.ends_with("[]")) return Json::array();
  return Json{{"id", "x"}, {"title", "x"}, {"artists", Json::array()}};
}

TEST_F(SavedHistory, PathsTheCoreDidNotHandOutAreRefused) {
  // A real file beside a saved one: lying in the download folder is not enough, the path must be
  // one the core handed out.
  std::string stranger = kit.music() + "/Kept/not ours.mp3";
  writeWholeFile(stranger, "audio");
  int pathCommands = 0;
  for (const auto& command : pageCommands()) {
    bool takesPath = false;
    // Commands are picked by their declared arguments, so a new command that takes a "path" is
    // checked without changing this test.
    for (const auto& arg : command.args) takesPath |= arg.name == "path";
    if (!takesPath) continue;
    ++pathCommands;
    for (const std::string& path : {std::string("/etc/passwd"), stranger, kit.music() + "/Kept"}) {
      Json args = Json::object();
      for (const auto& arg : command.args) args[arg.name] = dummyOf(arg.type);
      // Set after the dummies, because the loop has also filled "path" with "x".
      args["path"] = path;
      auto answer = kit.call(command.name, args);
      EXPECT_FALSE(answer.ok) << command.name << " " << path;
      EXPECT_EQ(answer.body["code"], "refused") << command.name << " " << path;
    }
  }
  // Keeps the test from passing without checking anything if the argument were renamed.
  EXPECT_GE(pathCommands, 3);  // play_source, lyrics_for, reveal_file at least
  // A refusal has to come before the window is asked to do anything.
  EXPECT_TRUE(kit.native.calls.empty());
}

// Each case gives a command, whether the answer is "gone", and the exact window calls expected. A
// lost file falls back to opening its folder. A batch without a folder reveals a saved file of its
// own, as b3 does with t1, and b4 has none to reveal. The folder of b5 lies outside the download
// folder, so it is neither opened nor created.
TEST_F(SavedHistory, RevealShowsSavedFilesAndFoldersAndSaysWhenFilesAreGone) {
  struct Case {
    std::string command;
    Json args;
    bool gone;
    std::vector<std::string> calls;
  } cases[] = {
      {"reveal_file", {{"path", kept()}}, false, {"revealPath " + kept()}},
      {"reveal_file", {{"path", lost()}}, true, {"openPath " + kit.music() + "/Lost"}},
      {"reveal_batch", {{"batchId", "b1"}}, false, {"openPath " + kit.music() + "/Kept"}},
      {"reveal_batch", {{"batchId", "b2"}}, false, {"openPath " + kit.music() + "/New"}},
      {"reveal_batch", {{"batchId", "b3"}}, false, {"revealPath " + kept()}},
      {"reveal_batch", {{"batchId", "b4"}}, true, {}},
      {"reveal_batch", {{"batchId", "b5"}}, true, {}},
      {"reveal_batch", {{"batchId", "no such batch"}}, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    // The record runs on across calls, so it is emptied to compare this case alone.
    kit.native.calls.clear();
    auto answer = kit.call(c.command, c.args);
    // "gone" is a normal answer, not an error, so the call succeeds in every case.
    ASSERT_TRUE(answer.ok) << answer.body.dump();
    EXPECT_EQ(answer.body, c.gone ? "gone" : "shown");
    EXPECT_EQ(kit.native.calls, c.calls);
  }
  // The batch folder that was not there yet now is.
  EXPECT_TRUE(fs::is_directory(kit.music() + "/New"));
  // Asking for b5 must not have created its folder as asking for b2 did.
  EXPECT_FALSE(fs::exists(elsewhere()));
  // A gone file whose folder is gone too opens nothing.
  fs::remove_all(kit.music() + "/Lost");
  kit.native.calls.clear();
  // The path is still in the history, so it is answered rather than refused, but no folder is left
  // to fall back on.
  EXPECT_EQ(kit.call("reveal_file", {{"path", lost()}}).body, "gone");
  EXPECT_TRUE(kit.native.calls.empty());
}

TEST_F(SavedHistory, PlaySourceTakesTheSavedFileThenTheLibraryThenTheEpisodeThenAFetch) {
  // Turns an answer's "media/<token>" address back into the file it serves, or nothing if the
  // token is unknown.
  auto tokenPath = [&](const Json& source) {
    std::string url = source["url"];
    auto file = kit.app->media().fileOf(url.substr(std::string("media/").size()));
    return file ? std::optional(file->path) : std::nullopt;
  };
  catalogue::Track episode = track("e1", "Episode");
  episode.direct = catalogue::DirectFile{"https://feeds.example.com/e1.mp3", "e1.mp3"};

  // Its own path.
  auto own = kit.call("play_source", {{"id", "t1"}, {"path", kept()}});
  ASSERT_TRUE(own.ok) << own.body.dump();
  EXPECT_EQ(own.body["local"], true);
  EXPECT_EQ(tokenPath(own.body), kept());
  // The entry's file is gone but the library's file of the track is there.
  auto library = kit.call("play_source", {{"id", "t1"}, {"path", lost()}});
  // t1 is asked for with the path of t2's missing file, so the kept file can only have come from
  // the library entry for t1.
  EXPECT_EQ(tokenPath(library.body), kept());
  // An episode plays from its own address.
  auto direct = kit.call("play_source", {{"id", "e1"}, {"path", lost()}, {"track", episode}});
  // The address is handed over as it stands and "local" is false, since no file on disk is
  // involved.
  EXPECT_EQ(direct.body, (Json{{"url", episode.direct->url}, {"local", false}}));
  // With the entry's and the library's files both gone, the track is fetched
  // once, then played from the play folder.
  std::optional<std::string> fetchedPath;
  // Both rounds name the lost path again. The first has to run the engine; the second must find
  // the file that run left behind.
  for (int time = 0; time < 2; ++time) {
    auto fetched =
        kit.call("play_source", {{"id", "t2"}, {"path", lost()}, {"track", track("t2", "Two")}});
    ASSERT_TRUE(fetched.ok) << fetched.body.dump();
    fetchedPath = tokenPath(fetched.body);
    ASSERT_TRUE(fetchedPath);
    EXPECT_TRUE(fetchedPath->starts_with(paths::join({kit.host.folders().temp, "play", ""})))
        << *fetchedPath;
  }
  // Two answers but a single run show that the second came from the play folder.
  EXPECT_EQ(kit.engineRuns, 1);
  // A fetched file is one the page may name from now on.
  EXPECT_TRUE(kit.call("lyrics_for", {{"key", "t2"}, {"path", *fetchedPath}}).ok);
  // Nothing saved and nothing to fetch.
  EXPECT_FALSE(kit.call("play_source", {{"id", "t2"}}).ok);
}

// Lays a queue event over a copy of the state, as the page's mirror does.
void applyDelta(Json& state, const Json& delta) {
  // Replaces a record in its place and appends an unknown one, so the mirror keeps the queue's
  // order. Records arrive whole, so applying one twice does no harm.
  auto upsert = [](Json& list, const Json& records, const char* key) {
    for (const auto& record : records) {
      auto found = std::find_if(list.begin(), list.end(),
                                [&](const Json& entry) { return entry[key] == record[key]; });
      if (found == list.end())
        list.push_back(record);
      else
        *found = record;
    }
  };
  // An id that is not in the list is passed over. A mirror may be told to remove a batch it never
  // held, when the batch came and went within one event.
  auto drop = [](Json& list, const Json& ids, const char* key) {
    for (const auto& id : ids)
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](const Json& entry) { return entry[key] == id; }),
                 list.end());
  };
  upsert(state["batches"], delta["batches"], "id");
  upsert(state["items"], delta["items"], "key");
  drop(state["batches"], delta["removedBatches"], "id");
  drop(state["items"], delta["removedItems"], "key");
  // A missing "pause" means no change, while null means the hold has ended, so the key has to be
  // tested rather than the value.
  if (delta.contains("pause")) state["pause"] = delta["pause"];
  // A null path removes the track's entry; any other value sets it.
  for (const auto& [id, path] : delta["library"].items()) {
    if (path.is_null())
      state["library"].erase(id);
    else
      state["library"][id] = path;
  }
}

TEST(QueueEvents, FollowingTheChangesAloneEndsWithTheSnapshot) {
  AppKit kit;
  kit.start();
  // Holds {version, value}, the same shape as each later snapshot, so the two can be compared
  // whole.
  Json mirror = kit.call("queue_snapshot").body;
  auto follow = [&] {
    // Three things must hold: every batch is done, the queue is idle, and the newest queue event
    // carries the queue's current version. Without the last one the comparison could run before
    // the final event is out.
    auto settled = [&] {
      for (const auto& batch : kit.core->queue().batches())
        if (!batch->done) return false;
      if (kit.core->queue().busy()) return false;
      // The events follow the queue's notices on the loop; wait for the last one.
      auto events = kit.events();
      auto last = std::find_if(events.rbegin(), events.rend(),
                               [](const auto& event) { return event.first == "queue"; });
      return last != events.rend() && last->second["version"] == kit.core->queue().getVersion();
    };
    kit.loop.run([&]() -> Task<void> {
      while (!settled()) co_await yieldNow();
    }());
    for (const auto& [name, event] : kit.events()) {
      // events() may repeat what was already applied, so anything not newer than the mirror is
      // skipped.
      if (name != "queue" || event["version"] <= mirror["version"]) continue;
      // Each new event has to start exactly where the mirror stands; a gap would mean a lost
      // change. A failed ASSERT leaves only this lambda, not the test.
      ASSERT_EQ(event["base"], mirror["version"]);
      applyDelta(mirror["value"], event);
      mirror["version"] = event["version"];
    }
    Json snapshot = kit.call("queue_snapshot").body;
    EXPECT_EQ(mirror, snapshot) << Json::diff(mirror, snapshot).dump();
  };
  // The ids are deliberately out of alphabetical order, so finding "c" first below shows that the
  // queue keeps the order given. The title "unmatched" makes each one fail in the finder, without
  // an engine run.
  std::vector<catalogue::Track> tracks{track("c", "unmatched"), track("a", "unmatched"),
                                       track("b", "unmatched")};
  auto queued = kit.call("enqueue", {{"source", "album:x"}, {"title", "X"}, {"tracks", tracks}});
  EXPECT_EQ(queued.body, (Json{{"queued", 3}, {"skipped", 0}}));
  follow();
  EXPECT_EQ(mirror["value"]["items"].size(), 3u);
  EXPECT_EQ(mirror["value"]["items"][0]["track"]["id"], "c");
  EXPECT_EQ(mirror["value"]["items"][0]["state"], "failed");

  std::string batchId = mirror["value"]["batches"][0]["id"];
  // An item's key is its batch id and track id joined by a colon. Retrying changes an existing
  // record, where the enqueue only added new ones.
  kit.call("retry", {{"key", batchId + ":a"}});
  follow();
  // Covers removal: the batch and its items have to leave the mirror through the removed lists.
  kit.call("remove_batch", {{"batchId", batchId}});
  follow();
  EXPECT_TRUE(mirror["value"]["items"].empty());
}

TEST(QueueEvents, TheHoldReachesThePageAndResumingEndsIt) {
  AppKit kit;
  kit.start();
  Json mirror = kit.call("queue_snapshot").body;
  EXPECT_TRUE(mirror["value"]["pause"].is_null());
  // Runs the loop until the condition holds, then for three gathering periods more, so that the
  // event for the last change is out before the mirror is compared.
  auto followUntil = [&](auto done) {
    kit.loop.run([&]() -> Task<void> {
      while (!done()) co_await yieldNow();
      co_await sleep(3 * QueueEvents::kGatherMs);
    }());
    for (const auto& [name, event] : kit.events()) {
      if (name != "queue" || event["version"] <= mirror["version"]) continue;
      applyDelta(mirror["value"], event);
      mirror["version"] = event["version"];
    }
    Json snapshot = kit.call("queue_snapshot").body;
    EXPECT_EQ(mirror, snapshot) << Json::diff(mirror, snapshot).dump();
  };
  kit.call("enqueue", {{"source", "album:x"}, {"title", "X"}, {"tracks", {track("a", "bot check")}}});
  followUntil([&] { return kit.core->queue().pause().has_value(); });
  // "until" is null: this hold has no end time and lasts until it is resumed.
  EXPECT_EQ(mirror["value"]["pause"], (Json{{"reason", "bot_block"}, {"until", nullptr}}));
  // The track that met the check goes back to waiting instead of failing, so resuming can run it
  // again.
  EXPECT_EQ(mirror["value"]["items"][0]["state"], "queued");

  EXPECT_EQ(kit.call("resume_queue").body, nullptr);
  followUntil([&] { return !kit.core->queue().busy(); });
  EXPECT_TRUE(mirror["value"]["pause"].is_null());
  // The stand-in engine's file is no audio: the runs after the hold get as
  // far as the encoder.
  EXPECT_EQ(mirror["value"]["items"][0]["failureClass"], "decode");
  // One run met the bot check and at least one more followed the resume.
  EXPECT_GE(kit.engineRuns, 2);
}

// Changes close together go out as one event, which applies on top of any
// version it spans: the page may hold a snapshot taken in between.
TEST(QueueEvents, ChangesCloseTogetherGoOutAsOneEvent) {
  AppKit kit;
  kit.start();
  // Taken before any change, so a mirror starting here needs every event.
  Json first = kit.call("queue_snapshot").body;
  std::vector<catalogue::Track> tracks{track("a", "unmatched"), track("b", "unmatched")};
  kit.call("enqueue", {{"source", "album:x"}, {"title", "X"}, {"tracks", tracks}});
  // Taken after the first enqueue, probably before its event is out, so its version can lie inside
  // the span of one event.
  Json between = kit.call("queue_snapshot").body;
  std::string batchId = between["value"]["batches"][0]["id"];
  // These changes follow one another without a pause, which gives the queue several versions to
  // gather into one event.
  kit.call("retry", {{"key", batchId + ":a"}});
  kit.call("remove_batch", {{"batchId", batchId}});
  kit.call("enqueue",
           {{"source", "album:y"}, {"title", "Y"}, {"tracks", {track("c", "unmatched")}}});
  kit.loop.run([]() -> Task<void> { co_await sleep(3 * QueueEvents::kGatherMs); }());
  Json last = kit.call("queue_snapshot").body;

  std::vector<Json> events;
  for (const auto& [name, event] : kit.events())
    if (name == "queue") events.push_back(event);
  // If the version rose by 6 and each change had its own event, there would be 6; gathering has to
  // leave fewer.
  EXPECT_LT(events.size(),
            last["version"].get<std::uint64_t>() - first["version"].get<std::uint64_t>());
  // Each mirror is a copy, so applying events to it leaves the two snapshots as they were taken.
  for (Json mirror : {first, between}) {
    for (const auto& event : events) {
      if (event["version"] <= mirror["version"]) continue;
      // The base may be older than the mirror here. An event from version 2 to 8 applies to a
      // mirror at 4, since 2 <= 4 and 8 is newer; only a base beyond the mirror would leave a gap.
      ASSERT_LE(event["base"], mirror["version"]);
      applyDelta(mirror["value"], event);
      mirror["version"] = event["version"];
    }
    EXPECT_EQ(mirror, last) << Json::diff(mirror, last).dump();
  }
}

// The first answer of a long history is the whole state cut to the batches
// the history lists first: newest first, equal times in the queue's order.
TEST(QueueEvents, TheNewestBatchesComeWithTheirItemsAndLibraryEntriesOnly) {
  AppKit kit;
  auto batch = [](const std::string& id, int createdAt) {
    return Json{
        {"id", id}, {"title", id}, {"createdAt", createdAt}, {"done", true}, {"folder", ""}};
  };
  auto item = [&kit](const std::string& batchId, const std::string& trackId) {
    return Json{{"key", batchId + ":" + trackId},
                {"batchId", batchId},
                {"track", track(trackId, trackId)},
                {"index", 0},
                {"format", "mp3"},
                {"state", "done"},
                {"progress", 100},
                {"attempts", 1},
                {"path", kit.music() + "/m/" + trackId + ".mp3"}};
  };
  // The batches are stored out of age order and two share the time 5, so both the sorting and the
  // tie rule show in the answers.
  kit.saveQueue(
      Json{{"batches", {batch("old", 1), batch("tieA", 5), batch("new", 9), batch("tieB", 5)}},
           {"items",
            {item("old", "t1"), item("new", "t2"), item("tieA", "t3"), item("tieB", "t4"),
             item("new", "t5")}},
           {"library",
            {{"t1", kit.music() + "/m/t1.mp3"},
             {"t2", kit.music() + "/m/t2.mp3"},
             {"t3", kit.music() + "/m/t3.mp3"},
             {"t4", kit.music() + "/m/t4.mp3"},
             {"t5", kit.music() + "/m/t5.mp3"}}}});
  kit.start();
  Json whole = kit.call("queue_snapshot").body;
  // Builds the expected answer by filtering the full snapshot, so batches and items keep the
  // queue's order even though they are chosen by age: for the newest 2, tieA still comes before
  // new.
  auto cut = [&](const std::set<std::string>& ids) {
    // The hold is the whole queue's: every cut carries it.
    Json value{{"batches", Json::array()},
               {"items", Json::array()},
               {"library", Json::object()},
               {"pause", whole["value"]["pause"]}};
    for (const auto& batch : whole["value"]["batches"])
      if (ids.contains(batch["id"])) value["batches"].push_back(batch);
    for (const auto& item : whole["value"]["items"]) {
      if (!ids.contains(item["batchId"])) continue;
      value["items"].push_back(item);
      std::string trackId = item["track"]["id"];
      // Only tracks of the kept items bring their library entry: for "new" alone these are t2 and
      // t5.
      value["library"][trackId] = whole["value"]["library"][trackId];
    }
    return Json{{"version", whole["version"]}, {"value", value}};
  };
  struct Case {
    int newest;
    std::set<std::string> ids;
  };
  // By age the batches rank new (9), tieA (5), tieB (5), old (1). Asking for 2 cuts between the
  // tied ones and takes the one stored first. 0 leaves the lists empty but keeps version and hold,
  // and 9 is more than there are, so all four come.
  for (const auto& [newest, ids] : std::vector<Case>{{0, {}},
                                                     {1, {"new"}},
                                                     {2, {"new", "tieA"}},
                                                     {3, {"new", "tieA", "tieB"}},
                                                     {9, {"old", "new", "tieA", "tieB"}}}) {
    auto answer = kit.call("queue_snapshot", {{"newest", newest}});
    ASSERT_TRUE(answer.ok) << answer.body.dump();
    EXPECT_EQ(answer.body, cut(ids)) << "newest " << newest << ": " << answer.body.dump();
  }
}

TEST(StoreEvents, SettingsAndEngineCarryTheirWholeRecordWithItsVersion) {
  AppKit kit;
  kit.start();
  auto saved = kit.call("save_settings", {{"patch", {{"theme", "light"}, {"concurrency", 12}}}});
  ASSERT_TRUE(saved.ok) << saved.body.dump();
  // The 12 that was asked for comes back as 8: the answer carries the value as stored, not as
  // sent.
  EXPECT_EQ(saved.body["value"]["concurrency"], 8);
  // Ends up as the last settings event, which has to equal the command's own answer, version
  // included.
  Json published;
  for (const auto& [name, event] : kit.events())
    if (name == "settings") published = event;
  EXPECT_EQ(published, saved.body);
  EXPECT_EQ(kit.call("load_settings").body, saved.body);
  auto engine = kit.call("engine_state").body;
  // The kit's folders hold no engine, so its record is null.
  EXPECT_EQ(engine["value"]["ytdlp"], nullptr);
  EXPECT_EQ(engine["version"], kit.core->engines().store().version());
}

TEST(PageApiWithoutAWindow, DesktopCommandsSaySoAndTheRestWork) {
  // Without a window the kit passes a null pointer for the native facilities, and these commands
  // have to answer for themselves.
  AppKit kit(false);
  kit.start();
  struct Case {
    std::string command;
    Json args;
  } cases[] = {
      {"open_url", {{"url", "https://example.com"}}},
      {"choose_folder", Json::object()},
      {"clipboard_text", Json::object()},
      {"set_window_theme", {{"theme", "dark"}}},
      {"set_full_screen", {{"on", true}}},
      {"open_folder", Json::object()},
  };
  for (const auto& c : cases) {
    auto answer = kit.call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command;
    // The message starts with the command's own name, so each case expects a different text under
    // the same code.
    EXPECT_EQ(answer.body,
              (Json{{"error", c.command + " needs the desktop app"}, {"code", "desktop_only"}}));
  }
  // A command that needs no window still works in the same kit.
  EXPECT_EQ(kit.call("app_version").body, kAppVersion);
}

TEST(PageApi, AnswersTheNoticesBesideTheProgramAndSaysWhenTheyAreMissing) {
  AppKit kit(false);
  kit.start();
  auto notices = paths::join({kit.host.folders().resources, SONDREL_NOTICES_FILE});
  // The kit never creates the resources folder, so the first call finds nothing and has to name
  // the full path it looked for.
  EXPECT_EQ(kit.call("third_party_notices").body, (Json{{"error", notices + " is missing"}}));
  fs::create_directories(kit.host.folders().resources);
  // The letters outside ASCII check that the text reaches the page unchanged as UTF-8.
  writeWholeFile(notices, "Sondrel 1.0: licence and third-party notices\n\nÜber…\n");
  EXPECT_EQ(kit.call("third_party_notices").body,
            "Sondrel 1.0: licence and third-party notices\n\nÜber…\n");
}

TEST(PageApiWithAWindow, NativeCommandsReachTheWindowWithTheirArguments) {
  AppKit kit;
  kit.start();
  EXPECT_TRUE(kit.call("set_window_theme", {{"theme", "system"}}).ok);
  // An unknown theme and a file address are both turned down before the window hears of them,
  // which the exact list of calls below confirms.
  EXPECT_FALSE(kit.call("set_window_theme", {{"theme", "blue"}}).ok);
  EXPECT_FALSE(kit.call("open_url", {{"url", "file:///etc/passwd"}}).ok);
  EXPECT_TRUE(kit.call("open_folder").ok);
  // "system" arrives as it was given, and open_folder, which takes no argument, opens the download
  // folder set by the kit.
  EXPECT_EQ(kit.native.calls,
            (std::vector<std::string>{"setWindowTheme system", "openPath " + kit.music()}));
}

}  // namespace
}  // namespace sondrel::app::testing
