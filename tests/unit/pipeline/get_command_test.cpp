// sondrel-cli get end to end: an Apple Music album from the fixture server,
// the fake engine in the tools folder, the real finder, encoder and queue.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/pipeline/script_runtime.h"
#include "core/runtime/clock.h"
#include "tests/unit/pipeline/engine_kit.h"
#include "tests/unit/pipeline/queue_kit.h"

namespace sondrel::pipeline::testing {
namespace {
namespace fs = std::filesystem;

std::string cliPath() {
  return fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin/sondrel-cli";
}

Json musicSearchAnswer() {
  Json songs = Json::array();
  for (auto [id, title] : {std::pair{"vid00000001", "First"}, std::pair{"vid00000002", "Second"},
                           std::pair{"vid00000003", "Third"}}) {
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

std::string albumPage(int tracks) {
  Json list = Json::array();
  const char* titles[] = {"First", "Second", "Third"};
  for (int i = 0; i < tracks; ++i) {
    list.push_back(
        {{"name", titles[i]},
         {"url", "https://music.apple.com/us/album/test-album/77?i=" + std::to_string(80 + i)},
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

class GetCommandTest : public ::testing::Test {
 protected:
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
    server.on("GET", "/us/album/77", FixtureResponse::text(albumPage(3)));
    server.on("POST", "/youtubei/v1/search", FixtureResponse::json(musicSearchAnswer().dump()));
    server.on("GET", "/api/get",
              FixtureResponse::json(
                  Json{{"syncedLyrics", "[00:00.50]La"}, {"plainLyrics", "La"}}.dump()));
    server.on("GET", "/cover.jpg", FixtureResponse::text(readWholeFile(testCover()), "image/jpeg"));
  }
  void engineConf(const std::string& extra) {
    writeWholeFile(temp / "data/tools/yt-dlp.conf", "source=" + testAudio() + "\n" + extra);
  }
  std::string command(const std::string& args) {
    return "SONDREL_DATA_DIR=" + shellQuoted(temp / "data") +
           " SONDREL_DOWNLOAD_DIR=" + shellQuoted(temp / "Music") + " " + shellQuoted(cliPath()) +
           " get " + "https://music.apple.com/us/album/test-album/77 " + args;
  }
  // Runs the command; answers (exit status, standard output).
  std::pair<int, std::string> get(const std::string& args = "") {
    std::string output;
    FILE* pipe = popen((command(args) + " 2>&1").c_str(), "r");
    char buffer[4096];
    while (std::size_t read = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
    int status = pclose(pipe);
    return {WEXITSTATUS(status), output};
  }
  std::string folder() { return temp / "Music/Test Album"; }
  Json saved() { return Json::parse(readWholeFile(temp / "data/queue.json")); }

  TempFolder temp;
  FixtureServer server;
};

TEST_F(GetCommandTest, DownloadsTheAlbumSkipsItAgainAndReplacesItWithForce) {
  auto [status, output] = get("--format m4a");
  ASSERT_EQ(status, 0) << output;
  std::string first = folder() + "/01 Old Band - First.m4a";
  EXPECT_NE(output.find("done  " + first), std::string::npos) << output;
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

TEST_F(GetCommandTest, AKilledRunResumesAndFinishes) {
  engineConf("delay=1\n");
  writeWholeFile(temp / "data/settings.json", R"({"concurrency":1})");
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", (command("--format flac") + " > /dev/null 2>&1").c_str(), nullptr);
    _exit(127);
  }
  // Kill it once the first file is in place and the rest are still to come.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(folder() + "/01 Old Band - First.flac") &&
         std::chrono::steady_clock::now() < deadline)
    usleep(20'000);
  kill(-child, SIGKILL);  // the app and the engine it started
  waitpid(child, nullptr, 0);
  Json before = saved();
  int unfinished = 0;
  for (const auto& item : before["items"]) unfinished += item["state"] != "done";
  EXPECT_GT(unfinished, 0);

  engineConf("");
  auto [status, output] = get("--format flac");
  EXPECT_EQ(status, 0) << output;
  for (const char* name :
       {"01 Old Band - First.flac", "02 Old Band - Second.flac", "03 Old Band - Third.flac"})
    EXPECT_TRUE(fs::exists(folder() + "/" + name)) << name;
  for (const auto& entry : fs::directory_iterator(folder())) {
    std::string ext = entry.path().extension();
    EXPECT_TRUE(ext == ".flac" || ext == ".lrc") << entry.path();
  }
  Json queue = saved();
  EXPECT_EQ(queue["items"].size(), 3u);
  for (const auto& item : queue["items"]) EXPECT_EQ(item["state"], "done");
}

}  // namespace
}  // namespace sondrel::pipeline::testing
