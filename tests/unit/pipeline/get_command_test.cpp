// sondrel-cli get and sync end to end: an Apple Music album from the fixture
// server, the fake engine in the tools folder, the real finder, encoder and
// queue.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "core/pipeline/script_runtime.h"
#include "core/runtime/clock.h"
#include "tests/unit/pipeline/engine_kit.h"
#include "tests/unit/pipeline/queue_kit.h"

namespace sondrel::pipeline::testing {
namespace {
namespace fs = std::filesystem;

// The program is looked for relative to the running test binary: a test at build/tests/x leads to
// build/bin/sondrel-cli.
std::string cliPath() {
  return fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin/sondrel-cli";
}

struct Song {
  const char* id;
  const char* title;
};

// Builds the search answer in the nested shape YouTube Music uses. Whatever the query, the same
// songs come back, and they share artist, album and length, so the title is what tells them apart.
// Their "0:01" agrees with the "PT1S" on the album page.
Json musicSearchAnswer(const std::vector<Song>& list = {{"vid00000001", "First"},
                                                        {"vid00000002", "Second"},
                                                        {"vid00000003", "Third"},
                                                        {"vid00000004", "Fourth"},
                                                        {"vid00000005", "Fifth"}}) {
  Json songs = Json::array();
  for (auto [id, title] : list) {
    auto column = [](Json runs) {
      return Json{{"musicResponsiveListItemFlexColumnRenderer", {{"text", {{"runs", runs}}}}}};
    };
    Json artist{
        {"text", "Old Band"},
        {"navigationEndpoint",
         {{"browseEndpoint",
           {{"browseEndpointContextSupportedConfigs",
             {{"browseEndpointContextMusicConfig", {{"pageType", "MUSIC_PAGE_TYPE_ARTIST"}}}}}}}}}};
    songs.push_back(
        {{"musicResponsiveListItemRenderer",
          {{"playlistItemData", {{"videoId", id}}},
           {"flexColumns", Json::array({column(Json::array({{{"text", title}}})),
                                        column(Json::array({artist,
                                                            {{"text", " • "}},
                                                            {{"text", "Test Album"}},
                                                            {{"text", " • "}},
                                                            {{"text", "0:01"}}}))})}}}});
  }
  return {{"contents",
           {{"tabbedSearchResultsRenderer",
             {{"tabs",
               Json::array(
                   {{{"tabRenderer",
                      {{"content",
                        {{"sectionListRenderer",
                          {{"contents", Json::array({{{"musicShelfRenderer",
                                                       {{"contents", songs}}}}})}}}}}}}}})}}}}}};
}

// The album's tracks by position in this list: "First" is track 80, "Second" 81, and so on.
const std::vector<std::string> kTitles = {"First", "Second", "Third", "Fourth", "Fifth"};

std::string albumPage(const std::vector<std::string>& titles) {
  Json list = Json::array();
  for (const std::string& title : titles) {
    // The track number comes from kTitles, not from the place in the page, so a track keeps its
    // address when the page is reordered: "Fourth" is index 3 and gets i=83 wherever it stands. A
    // title missing from kTitles would give index 5.
    auto at = std::find(kTitles.begin(), kTitles.end(), title) - kTitles.begin();
    list.push_back(
        {{"name", title},
         {"url", "https://music.apple.com/us/album/test-album/77?i=" + std::to_string(80 + at)},
         {"duration", "PT1S"}});
  }
  Json album{{"@type", "MusicAlbum"},
             {"name", "Test Album"},
             {"url", "https://music.apple.com/us/album/test-album/77"},
             {"datePublished", "1999-05-01"},
             {"byArtist", {{"name", "Old Band"}}},
             {"image", "https://img.example/cover.jpg"},
             {"tracks", list}};
  return "<html><script type=\"application/ld+json\">" +
         Json{{"@graph", Json::array({album})}}.dump() + "</script></html>";
}

// Runs the built command-line program as a separate process, with its data folder and download
// folder inside a temporary folder and its hosts answered by the fixture server. The queue,
// settings and saved files stay between runs of one test, so a second run picks up what the first
// left. Tests use get or sync to wait for a run, and start to have one they can interrupt.
class GetCommandTest : public ::testing::Test {
 protected:
  // The skip returns from SetUp and keeps the test body from running, so a build without the
  // program passes over these tests. SONDREL_SOURCE_DIR must be set in the environment.
  void SetUp() override {
    if (!fs::exists(cliPath())) GTEST_SKIP() << "sondrel-cli is not built";
    std::string tools = temp / "data/tools";
    fs::create_directories(tools);
    fs::copy_file(std::string(std::getenv("SONDREL_SOURCE_DIR")) + "/tests/support/fake-yt-dlp",
                  tools + "/yt-dlp");
    fs::permissions(tools + "/yt-dlp", fs::perms::owner_all);
    writeWholeFile(tools + "/yt-dlp.json",
                   Json{{"version", "2026.11.01"}, {"checkedAt", nowMs()}}.dump());
    // The script runtime as an earlier start fetched it: nothing goes to GitHub.
    placeFakeRuntime(tools + "/qjs");
    writeWholeFile(tools + "/qjs.json", Json{{"version", kPinnedRuntimeRelease}}.dump());
    engineConf("");
    pointHostsAt(
        temp / "data",
        {"music.apple.com", "music.youtube.com", "www.youtube.com", "lrclib.net", "img.example"},
        server);
    server.on("GET", "/us/album/77",
              FixtureResponse::text(albumPage({"First", "Second", "Third"})));
    server.on("POST", "/youtubei/v1/search", FixtureResponse::json(musicSearchAnswer().dump()));
    server.on("GET", "/api/get",
              FixtureResponse::json(
                  Json{{"syncedLyrics", "[00:00.50]La"}, {"plainLyrics", "La"}}.dump()));
    server.on("GET", "/cover.jpg", FixtureResponse::text(readWholeFile(testCover()), "image/jpeg"));
  }
  // Rewrites the whole conf, so an empty extra drops the delay or failure set before. A change
  // counts for engines started afterwards.
  void engineConf(const std::string& extra) {
    writeWholeFile(temp / "data/tools/yt-dlp.conf", "source=" + testAudio() + "\n" + extra);
  }
  std::string command(const std::string& args, const std::string& name = "get " + kLink) {
    return "SONDREL_DATA_DIR=" + shellQuoted(temp / "data") +
           " SONDREL_DOWNLOAD_DIR=" + shellQuoted(temp / "Music") + " " + shellQuoted(cliPath()) +
           " " + name + " " + args;
  }
  // Runs the command; answers (exit status, standard output).
  std::pair<int, std::string> get(const std::string& args = "") { return cli(command(args)); }
  // With a link it takes up that source; without one it checks the sources already in the saved
  // queue.
  std::pair<int, std::string> sync(const std::string& args = "") {
    return cli(command(args, "sync"));
  }
  // Standard error is folded into the output so that one search covers both. pclose waits for the
  // shell and returns a wait status, from which the exit code is taken: 256 becomes 1.
  std::pair<int, std::string> cli(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    while (std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
    int status = pclose(pipe);
    return {WEXITSTATUS(status), output};
  }
  // Starts the program itself (no shell between, so that waiting for the
  // child waits for it) in a process group of its own, with the engine it
  // starts; its output goes to `output`.
  pid_t start(const std::string& args, const std::string& output = "/dev/null",
              const std::string& name = "get " + kLink) {
    // Does by hand the splitting the shell does in get: "--format m4a" becomes two words. Quotes
    // mean nothing here, so an argument cannot contain a space.
    std::vector<std::string> words = {cliPath()};
    for (const std::string& part : {name, args}) {
      for (std::size_t at = 0; at < part.size();) {
        // find answers npos after the last word, and min turns that into the end of the text. Two
        // spaces in a row give an empty piece, which the next line drops.
        auto end = std::min(part.find(' ', at), part.size());
        if (end > at) words.push_back(part.substr(at, end - at));
        at = end + 1;
      }
    }
    std::vector<char*> argv;
    // These pointers lead into words, which must not change until execv has read them; execv also
    // needs the closing null.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string data = temp / "data", music = temp / "Music";
    pid_t child = fork();
    if (child == 0) {
      // Makes the child leader of a new group whose id is its own pid, so kill(-child, ...)
      // reaches the program and the engine it starts but not the tests.
      setpgid(0, 0);
      int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      setenv("SONDREL_DATA_DIR", data.c_str(), 1);
      setenv("SONDREL_DOWNLOAD_DIR", music.c_str(), 1);
      execv(argv[0], argv.data());
      // Reached just when execv fails. _exit skips the exit handlers and buffers inherited from
      // the test process, and 127 is the shell's code for a command not found.
      _exit(127);
    }
    return child;
  }
  // Waits until the file holds `text`, for at most a minute.
  bool waitForText(const std::string& path, const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(path) && readWholeFile(path).find(text) != std::string::npos) return true;
      usleep(20'000);
    }
    return false;
  }
  // The addresses the engine was started with, in order.
  std::vector<std::string> engineRuns() {
    // The fake adds a line per start, across runs of the program, so tests compare counts or clear
    // the file first. No file means no starts.
    std::vector<std::string> runs;
    std::string text = fs::exists(temp / "data/tools/yt-dlp.runs")
                           ? readWholeFile(temp / "data/tools/yt-dlp.runs")
                           : "";
    // Text after the last newline is left out, so a line still being written does not count.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      runs.push_back(text.substr(at, end - at));
    return runs;
  }
  // Kills the program and its engine; waits until the program has gone.
  void killAll(pid_t child) {
    // SIGKILL leaves the program no chance to save or tidy up. The wait covers the program alone,
    // as the engine is its child and not the test's.
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  std::string folder() { return temp / "Music/Test Album"; }
  Json saved() { return Json::parse(readWholeFile(temp / "data/queue.json")); }
  // One level deep, with subfolders listed by name; a missing folder gives the same empty set as
  // an empty one.
  std::set<std::string> names(const std::string& path) {
    std::set<std::string> found;
    if (!fs::exists(path)) return found;
    for (const auto& entry : fs::directory_iterator(path)) found.insert(entry.path().filename());
    return found;
  }
  const std::set<std::string> kAlbumFiles = {
      "01 Old Band - First.flac", "01 Old Band - First.lrc",  "02 Old Band - Second.flac",
      "02 Old Band - Second.lrc", "03 Old Band - Third.flac", "03 Old Band - Third.lrc",
      "Test Album.m3u8"};

  // The saved files' names in the playlist file, in its order.
  std::vector<std::string> playlistOrder() {
    std::vector<std::string> order;
    std::istringstream lines(readWholeFile(folder() + "/Test Album.m3u8"));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] != '#') order.push_back(line);
    return order;
  }

  // Static because default arguments above use it, and those cannot name a non-static member.
  inline static const std::string kLink = "https://music.apple.com/us/album/test-album/77";
  TempFolder temp;
  FixtureServer server;
};

TEST_F(GetCommandTest, DownloadsTheAlbumSkipsItAgainAndReplacesItWithForce) {
  auto [status, output] = get("--format m4a");
  ASSERT_EQ(status, 0) << output;
  std::string first = folder() + "/01 Old Band - First.m4a";
  EXPECT_NE(output.find("done  " + first + "  from aac "), std::string::npos) << output;
  EXPECT_NE(output.find(" kbps 44100 Hz\n"), std::string::npos) << output;
  ASSERT_TRUE(fs::exists(first));
  EXPECT_TRUE(fs::exists(folder() + "/03 Old Band - Third.m4a"));
  EXPECT_TRUE(fs::exists(folder() + "/01 Old Band - First.lrc"));
  Json tags = probeTags(first);
  EXPECT_EQ(tags.value("title", ""), "First");
  EXPECT_EQ(tags.value("album", ""), "Test Album");
  EXPECT_TRUE(hasPicture(first));
  Json queue = saved();
  EXPECT_EQ(queue["batches"].size(), 1u);
  EXPECT_EQ(queue["items"].size(), 3u);
  EXPECT_EQ(queue["items"][0]["matchedBy"], "ytmusic");
  EXPECT_EQ(queue["library"].size(), 3u);

  auto [again, skipped] = get("--format m4a");
  EXPECT_EQ(again, 0);
  EXPECT_NE(skipped.find("skipped  " + first), std::string::npos) << skipped;

  auto modified = fs::last_write_time(first);
  auto [forced, replaced] = get("--format m4a --force");
  EXPECT_EQ(forced, 0) << replaced;
  EXPECT_NE(replaced.find("done  " + first), std::string::npos) << replaced;
  // A "(2)" file would mean the forced copy was put beside the old one instead of in its place.
  EXPECT_FALSE(fs::exists(folder() + "/01 Old Band - First (2).m4a"));
  EXPECT_GE(fs::last_write_time(first), modified);
}

TEST_F(GetCommandTest, AFailedItemMakesTheExitStatusOne) {
  engineConf("fail=\"ERROR: [youtube] x: Video unavailable\"\n");
  auto [status, output] = get();
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("failed  First: The source video is no longer available. (unavailable)"),
            std::string::npos)
      << output;
}

TEST_F(GetCommandTest, YouTubesHoldIsPrintedWaitedOutAndKeptOverCtrlC) {
  struct Case {
    const char* name;
    const char* engineError;
    const char* printed;
    bool timed;
  };
  // The rate limit comes with a time at which it ends, while the bot check lasts until someone
  // resumes it; timed tells the two apart in the checks below.
  for (const auto& [name, engineError, printed, timed] : std::vector<Case>{
           {"session rate limit",
            "ERROR: [youtube] vid00000002: This content isn't available, try again later. The "
            "current session has been rate-limited by YouTube for up to an hour.",
            "paused  YouTube is rate limiting this connection.  until ", true},
           {"bot check",
            "ERROR: [youtube] vid00000002: Sign in to confirm you\u2019re not a bot. Use "
            "--cookies-from-browser or --cookies for the authentication.",
            "paused  YouTube asked this computer to prove it isn't a bot. Try again later.  until "
            "you resume it",
            false},
       }) {
    SCOPED_TRACE(name);
    // Both cases share one folder, so files, queue and the record of engine starts go, or the
    // counts below would be off.
    fs::remove_all(temp / "Music");
    fs::remove(temp / "data/queue.json");
    fs::remove(temp / "data/tools/yt-dlp.runs");
    // One at a time fixes the order: First is done, Second is blocked and Third has not begun when
    // the hold starts.
    writeWholeFile(temp / "data/settings.json", R"({"concurrency":1})");
    engineConf("failfor=vid00000002\nfail=" + shellQuoted(engineError) + "\n");
    std::string output = temp / "get.out";
    pid_t child = start("--format m4a", output);
    ASSERT_TRUE(waitForText(output, printed)) << readWholeFile(output);
    // The queue is saved a little after the hold began.
    ASSERT_TRUE(waitForText(temp / "data/queue.json", "\"pause\""));
    // Ctrl-C in a terminal signals the whole foreground group, so the group gets SIGINT here too.
    kill(-child, SIGINT);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(engineRuns().size(), 2u);  // the first track, then the blocked second

    Json held = saved();
    EXPECT_EQ(held["pause"]["reason"], timed ? "rate_limited" : "bot_block");
    EXPECT_EQ(held["pause"]["until"].is_number(), timed);
    std::vector<std::string> states;
    for (const auto& item : held["items"]) states.push_back(item["state"]);
    // The blocked track goes back to queued, not failed, so a later run takes it up by itself.
    EXPECT_EQ(states, (std::vector<std::string>{"done", "queued", "queued"}));

    // The hour has passed by the next start (a bot check: the new run is the
    // user's answer), and the engine lets everything through.
    if (timed) {
      // Moving the end of the hold into the past saves waiting for it.
      held["pause"]["until"] = nowMs() - 1;
      writeWholeFile(temp / "data/queue.json", held.dump());
    }
    engineConf("");
    auto [status, rest] = get("--format m4a");
    EXPECT_EQ(status, 0) << rest;
    EXPECT_EQ(rest.find("paused"), std::string::npos) << rest;
    // Two starts before the interruption plus Second and Third now; First is not fetched again.
    EXPECT_EQ(engineRuns().size(), 4u);
    Json queue = saved();
    EXPECT_FALSE(queue.contains("pause"));
    for (const auto& item : queue["items"]) EXPECT_EQ(item["state"], "done");
  }
}

TEST_F(GetCommandTest, AKilledRunResumesAndFinishes) {
  engineConf("delay=1\n");
  writeWholeFile(temp / "data/settings.json", R"({"concurrency":1})");
  pid_t child = start("--format flac");
  // Kill it once the first file is in place and the rest are still to come.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(folder() + "/01 Old Band - First.flac") &&
         std::chrono::steady_clock::now() < deadline)
    usleep(20'000);
  killAll(child);
  Json before = saved();
  // Makes sure the kill came midway; with nothing unfinished the rerun would have nothing to
  // resume.
  int unfinished = 0;
  for (const auto& item : before["items"]) unfinished += item["state"] != "done";
  EXPECT_GT(unfinished, 0);

  engineConf("");
  auto [status, output] = get("--format flac");
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(names(folder()), kAlbumFiles);
  Json queue = saved();
  // Still three: the rerun takes up the saved items instead of adding the album a second time.
  EXPECT_EQ(queue["items"].size(), 3u);
  for (const auto& item : queue["items"]) EXPECT_EQ(item["state"], "done");
}

// A launcher restarting a killed program does not wait for it to be reaped:
// the rerun starts while the killed one's last threads are still exiting.
TEST_F(GetCommandTest, ARerunRightAfterAKillIsNeverRefused) {
  using Clock = std::chrono::steady_clock;
  engineConf("delay=0.2\n");
  writeWholeFile(temp / "data/settings.json", R"({"concurrency":1})");
  // Timing one complete run lets the kills below be placed by fractions of it, whatever the
  // machine's speed.
  auto begun = Clock::now();
  ASSERT_EQ(get("--format flac --force").first, 0);
  auto whole = Clock::now() - begun;
  for (int run = 1; run <= 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    pid_t child = start("--format flac --force");
    // Run 1 is killed after 2/12 of a run, run 9 after 10/12 and run 10 after 1/12, so twenty runs
    // go through ten instants twice.
    std::this_thread::sleep_for(whole * (run % 10 + 1) / 12);
    // killAll would wait for the child to be gone and so close the very gap this test needs; the
    // child is reaped after the rerun.
    kill(-child, SIGKILL);
    auto [status, output] = get("--format flac");
    waitpid(child, nullptr, 0);
    EXPECT_EQ(output.find("already running"), std::string::npos) << output;
    EXPECT_EQ(status, 0) << output;
  }
}

TEST_F(GetCommandTest, KilledAtAnyInstantARerunLeavesEachTrackOnce) {
  using Clock = std::chrono::steady_clock;
  engineConf("delay=0.2\n");
  writeWholeFile(temp / "data/settings.json", R"({"concurrency":1})");
  auto begun = Clock::now();
  ASSERT_EQ(get("--format flac").first, 0);
  auto whole = Clock::now() - begun;

  // Instants spread over a whole run, and the moments right after each file
  // is placed, while the queue's record of it may not yet be saved.
  struct Instant {
    std::string what;
    // Used when placed is empty; otherwise the kill waits for that file to appear.
    Clock::duration after;
    std::string placed;
  };
  std::vector<Instant> instants;
  // Thirteenths leave out the very start and end: with a run of 2.6 s the kills fall from 0.2 s to
  // 2.4 s.
  for (int k = 1; k <= 12; ++k)
    instants.push_back({std::to_string(k) + "/13 through", whole * k / 13, ""});
  for (const char* placed :
       {"01 Old Band - First.flac", "02 Old Band - Second.flac", "03 Old Band - Third.flac"})
    instants.push_back({std::string("as ") + placed + " is placed", {}, placed});

  for (const auto& instant : instants) {
    SCOPED_TRACE(instant.what);
    fs::remove_all(temp / "Music");
    fs::remove_all(temp / "data/work");
    fs::remove(temp / "data/queue.json");
    pid_t child = start("--format flac");
    auto started = Clock::now();
    if (instant.placed.empty()) {
      std::this_thread::sleep_until(started + instant.after);
    } else {
      // The short sleep of half a millisecond keeps the kill close behind the file's appearance;
      // the minute's limit stops a run that never places it from blocking the test.
      while (!fs::exists(folder() + "/" + instant.placed) &&
             Clock::now() < started + std::chrono::seconds(60))
        usleep(500);
    }
    killAll(child);
    // An early kill may leave no queue at all, but one that exists has to be whole. Parsing
    // without exceptions turns a torn file into a value that is no object, which fails the check
    // instead of ending the test.
    if (fs::exists(temp / "data/queue.json")) {
      Json killed = Json::parse(readWholeFile(temp / "data/queue.json"), nullptr, false);
      EXPECT_TRUE(killed.is_object() && killed["items"].is_array());
    }

    auto [status, output] = get("--format flac");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(names(folder()), kAlbumFiles);
    // What the killed run had half done in the work folder is cleared by the rerun.
    EXPECT_EQ(names(temp / "data/work"), std::set<std::string>{});
    EXPECT_FALSE(fs::exists(temp / "data/queue.tmp"));
    Json queue = saved();
    ASSERT_EQ(queue["items"].size(), 3u);
    for (const auto& item : queue["items"]) EXPECT_EQ(item["state"], "done");
    EXPECT_EQ(queue["library"].size(), 3u);
  }
}

// A "match" whose file turns out three minutes longer than the track.
class LongFileTest : public GetCommandTest {
 protected:
  void SetUp() override {
    GetCommandTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be checked here
    // before more is set up.
    if (IsSkipped()) return;
    longAudio = temp / "long.m4a";
    // 181 seconds of silence against tracks of one second; the low rate keeps the file small.
    shell("ffmpeg -v error -y -f lavfi -i anullsrc=r=22050:cl=mono -t 181 -c:a aac -b:a 16k " +
          shellQuoted(longAudio));
    // sources ties one video id to its own file; the other ids still get the ordinary source.
    engineConf("sources=\"vidLongFile=" + longAudio + "\"\n");
    writeWholeFile(temp / "data/settings.json", R"({"concurrency":1})");
  }
  Json firstItem() {
    Json queue = saved();
    for (const auto& item : queue["items"])
      if (item["track"]["title"] == "First") return item;
    return nullptr;
  }
  std::string longAudio;
};

TEST_F(LongFileTest, TriesTheNextPick) {
  // Replaces the answer from SetUp: two results fit First, and the one with the long file stands
  // first.
  server.on("POST", "/youtubei/v1/search",
            FixtureResponse::json(musicSearchAnswer({{"vidLongFile", "First"},
                                                     {"vidRightOne", "First"},
                                                     {"vid00000002", "Second"},
                                                     {"vid00000003", "Third"}})
                                      .dump()));
  auto [status, output] = get("--format m4a");
  EXPECT_EQ(status, 0) << output;
  Json first = firstItem();
  EXPECT_EQ(first["state"], "done");
  EXPECT_EQ(first["sourceUrl"], "https://www.youtube.com/watch?v=vidRightOne");
  EXPECT_EQ(first["matchedBy"], "ytmusic");
  std::string saved = folder() + "/01 Old Band - First.m4a";
  // csv=p=0 prints the bare number, which stod can read. A result under 5 seconds means the
  // 181-second file was not the one kept.
  double seconds = std::stod(
      shell("ffprobe -v error -show_entries format=duration -of csv=p=0 " + shellQuoted(saved)));
  EXPECT_LT(seconds, 5.0);
}

TEST_F(LongFileTest, FailsWithCandidatesToPickWhenNoPickIsLeft) {
  server.on("POST", "/youtubei/v1/search",
            FixtureResponse::json(
                musicSearchAnswer(
                    {{"vidLongFile", "First"}, {"vid00000002", "Second"}, {"vid00000003", "Third"}})
                    .dump()));
  auto [status, output] = get("--format m4a");
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("failed  First: No matching recording was found. (no_match)"),
            std::string::npos)
      << output;
  Json first = firstItem();
  EXPECT_EQ(first["failureClass"], "no_match");
  ASSERT_TRUE(first["candidates"].is_array());
  EXPECT_FALSE(first["candidates"].empty());
  // The recording already tried and rejected is not offered again.
  for (const auto& candidate : first["candidates"])
    EXPECT_NE(candidate["url"], "https://www.youtube.com/watch?v=vidLongFile");
  EXPECT_FALSE(fs::exists(folder() + "/01 Old Band - First.m4a"));
  EXPECT_TRUE(fs::exists(folder() + "/02 Old Band - Second.m4a"));
}

TEST_F(GetCommandTest, SyncFetchesOnlyWhatTheSourceGainedAndSetsAsideWhatItDropped) {
  writeWholeFile(temp / "data/settings.json", R"({"removedTracks":"move"})");
  auto [status, output] = sync(kLink);
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(output, "Test Album: 3 new, 0 removed\n");
  // The times let a check further down show that files already there are not written again. No
  // format is given in this test, and the files come out as mp3.
  std::map<std::string, fs::file_time_type> before;
  for (const std::string& name : names(folder()))
    if (name.ends_with(".mp3")) before[name] = fs::last_write_time(folder() + "/" + name);
  ASSERT_EQ(before.size(), 3u);

  // Third leaves, Fourth and Fifth come in, First moves behind them.
  server.on("GET", "/us/album/77",
            FixtureResponse::text(albumPage({"Second", "Fourth", "First", "Fifth"})));
  std::size_t runsBefore = engineRuns().size();
  auto [again, changed] = sync();
  ASSERT_EQ(again, 0) << changed;
  // Two at once, in either order.
  std::vector<std::string> runs = engineRuns();
  EXPECT_EQ(
      std::set<std::string>(runs.begin() + static_cast<std::ptrdiff_t>(runsBefore), runs.end()),
      (std::set<std::string>{"https://www.youtube.com/watch?v=vid00000004",
                             "https://www.youtube.com/watch?v=vid00000005"}));
  EXPECT_EQ(runs.size(), runsBefore + 2);
  EXPECT_EQ(changed, "Test Album: 2 new, 1 removed\n");
  // Saved files keep their old numbers and new ones take their place in the source: Fourth is
  // second and gets 02 beside Second, Fifth is fourth and gets 04, while First stays 01 though it
  // is now third.
  EXPECT_EQ(
      names(folder()),
      (std::set<std::string>{
          "01 Old Band - First.mp3", "01 Old Band - First.lrc", "02 Old Band - Second.mp3",
          "02 Old Band - Second.lrc", "02 Old Band - Fourth.mp3", "02 Old Band - Fourth.lrc",
          "04 Old Band - Fifth.mp3", "04 Old Band - Fifth.lrc", "Removed", "Test Album.m3u8"}));
  EXPECT_EQ(names(folder() + "/Removed"),
            (std::set<std::string>{"03 Old Band - Third.mp3", "03 Old Band - Third.lrc"}));
  for (const auto& [name, written] : before)
    if (fs::exists(folder() + "/" + name))
      EXPECT_EQ(fs::last_write_time(folder() + "/" + name), written) << name;
  // The playlist follows the order of the source, which the numbers in the names no longer show.
  EXPECT_EQ(playlistOrder(),
            (std::vector<std::string>{"02 Old Band - Second.mp3", "02 Old Band - Fourth.mp3",
                                      "01 Old Band - First.mp3", "04 Old Band - Fifth.mp3"}));
  Json queue = saved();
  // Three original tracks plus two; the dropped one stays in the queue, marked as removed.
  ASSERT_EQ(queue["items"].size(), 5u);
  EXPECT_TRUE(queue["batches"][0]["keepInSync"]);
  for (const auto& item : queue["items"])
    EXPECT_EQ(item.contains("removed"), item["track"]["title"] == "Third");

  // The service down: nothing changes, and the batch says why.
  server.on("GET", "/us/album/77", FixtureResponse::json("{}", 503));
  auto [failed, why] = sync();
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(why, "Test Album: Apple Music answered 503. Try again shortly.\n");
  Json after = saved();
  // A source that cannot be read must not pass for an empty one, or its tracks would count as
  // removed.
  EXPECT_EQ(after["items"], queue["items"]);
  EXPECT_EQ(after["batches"][0]["checkError"], "Apple Music answered 503. Try again shortly.");
}

TEST_F(GetCommandTest, SyncKilledAtAnyInstantLeavesEachTrackOnceWhenRunAgain) {
  using Clock = std::chrono::steady_clock;
  engineConf("delay=0.2\n");
  writeWholeFile(temp / "data/settings.json", R"({"concurrency":1})");
  ASSERT_EQ(sync(kLink).first, 0);
  // Kept so each round can go back to the state before the two extra tracks.
  Json first = saved();
  server.on("GET", "/us/album/77",
            FixtureResponse::text(albumPage({"First", "Second", "Third", "Fourth", "Fifth"})));
  auto begun = Clock::now();
  ASSERT_EQ(sync().first, 0);
  auto whole = Clock::now() - begun;
  std::set<std::string> all = names(folder());
  // Five tracks with an audio and a lyrics file each, plus the playlist.
  ASSERT_EQ(all.size(), 11u);

  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(std::to_string(k) + "/9 through");
    // Deleting the files of the two new tracks and restoring the saved queue makes the next sync
    // do the same work again.
    for (const char* name : {"04 Old Band - Fourth.mp3", "04 Old Band - Fourth.lrc",
                             "05 Old Band - Fifth.mp3", "05 Old Band - Fifth.lrc"})
      fs::remove(folder() + "/" + name);
    writeWholeFile(temp / "data/queue.json", first.dump());
    pid_t child = start("", "/dev/null", "sync");
    std::this_thread::sleep_for(whole * k / 9);
    killAll(child);
    auto [status, output] = sync();
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(names(folder()), all);
    Json queue = saved();
    ASSERT_EQ(queue["items"].size(), 5u);
    for (const auto& item : queue["items"]) EXPECT_EQ(item["state"], "done");
  }
}

}  // namespace
}  // namespace sondrel::pipeline::testing
