// The self-test's commands read only what SONDREL_SELFTEST's request names:
// its files, its scenario's file, folder and address, and its report file.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "tests/support/fixture_server.h"
#include "tests/unit/app/app_kit.h"

namespace sondrel::app::testing {
namespace {
namespace fs = std::filesystem;

// One second of a stereo 16-bit tone at `rate`, as a WAV file.
std::string wavFile(int rate, int seconds = 1) {
  // WAV numbers are stored low byte first whatever the machine's own order: 44100, or 0xAC44,
  // becomes the bytes 44 AC 00 00.
  auto u32 = [](std::uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::uint32_t frames = static_cast<std::uint32_t>(rate * seconds);
  std::string data;
  for (std::uint32_t i = 0; i < frames; ++i) {
    // A sawtooth that climbs from -15000 to 99 * 300 - 15000 = 14700 and so stays within 16 bits.
    // It repeats every 100 frames, which makes 441 Hz at a rate of 44100.
    std::int16_t sample = static_cast<std::int16_t>((i % 100) * 300 - 15000);
    // The same sample goes to the left and the right channel, so one frame takes four bytes.
    data += u16(static_cast<std::uint16_t>(sample)) + u16(static_cast<std::uint16_t>(sample));
  }
  // The RIFF size leaves out its own eight-byte start: 36 bytes of header remain, plus the data.
  // One second at 44100 has 176400 data bytes and a RIFF size of 176436. The fmt chunk is 16
  // bytes: PCM, two channels, the rate, rate * 4 bytes a second, 4 bytes a frame, 16 bits a
  // sample.
  return "RIFF" + u32(36 + data.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(rate) +
         u32(rate * 4) + u16(4) + u16(16) + "data" + u32(data.size()) + data;
}

// The kit is built with the fixture but not started, so a test can first put its files in the
// kit's folder and then call startWith with a request that names them.
class SelfTestCommands : public ::testing::Test {
 protected:
  // Starts the core with `request` written as the request file, or with no
  // SONDREL_SELFTEST at all.
  void startWith(std::optional<Json> request) {
    // File and variable are both in place before start(), so the core cannot come up without them.
    if (request) {
      writeWholeFile(requestFile(), request->dump());
      kit.host.env()["SONDREL_SELFTEST"] = requestFile();
    }
    kit.start();
  }
  std::string requestFile() const { return kit.temp / "request.json"; }
  std::string path(const std::string& name) const { return kit.temp / name; }

  AppKit kit;
};

TEST_F(SelfTestCommands, WithoutTheVariableThereIsNoRequestAndNoReport) {
  startWith(std::nullopt);
  // Having no request is a normal answer with a null body, unlike the unusable requests of the
  // next test, which fail.
  EXPECT_EQ(kit.call("selftest_request").body, nullptr);
  EXPECT_FALSE(kit.call("selftest_report", {{"report", Json::object()}}).ok);
}

TEST_F(SelfTestCommands, ARequestThatCannotBeUsedFails) {
  struct Case {
    const char* name;
    std::optional<std::string> text;  // none: no file at all
  };
  for (const Case& c :
       {Case{"no file", std::nullopt}, Case{"not JSON", "{decode: ["}, Case{"not an object", "[]"},
        Case{"no report file", R"({"run":"x"})"}, Case{"empty report file", R"({"out":""})"}}) {
    // This kit hides the fixture's, which is never started here, so that every case begins with a
    // fresh core.
    AppKit kit;
    if (c.text) writeWholeFile(kit.temp / "request.json", *c.text);
    // The variable is set even when no file was written, so the first case is about a missing file
    // and not a missing variable.
    kit.host.env()["SONDREL_SELFTEST"] = kit.temp / "request.json";
    kit.start();
    auto answer = kit.call("selftest_request");
    EXPECT_FALSE(answer.ok) << c.name;
    // Without a usable request there is no report file to write to, so the report fails as well.
    EXPECT_FALSE(kit.call("selftest_report", {{"report", Json::object()}}).ok) << c.name;
  }
}

TEST_F(SelfTestCommands, TheReportGoesToTheRequestsFileIndentedByTwoSpaces) {
  startWith(Json{{"out", path("report.json")}, {"run", "bogus"}});
  auto request = kit.call("selftest_request");
  ASSERT_TRUE(request.ok) << request.body;
  EXPECT_EQ(request.body["run"], "bogus");
  Json report = {{"userAgent", "test"}, {"scenario", {{"ok", false}}}};
  ASSERT_TRUE(kit.call("selftest_report", {{"report", report}}).ok);
  // The comparison is exact: even a line break added at the end would fail it.
  EXPECT_EQ(readWholeFile(path("report.json")), report.dump(2));
  // No temporary file may be left beside the finished report.
  EXPECT_FALSE(fs::exists(path("report.json.tmp")));
}

// The tone has 48000 frames a second on purpose. Its 96000 frames merely relabelled as 44100 would
// last about 2.18 seconds, far outside the tolerance, so a length of 2.0 together with a rate of
// 44100 shows real resampling.
TEST_F(SelfTestCommands, DecodesOnlyTheListedFilesAtTheDecodingRate) {
  writeWholeFile(path("tone.wav"), wavFile(48000, 2));
  writeWholeFile(path("broken.mp3"), "this is no audio at all");
  writeWholeFile(path("other.wav"), wavFile(44100));
  startWith(Json{{"out", path("report.json")}, {"decode", {path("tone.wav"), path("broken.mp3")}}});
  ASSERT_TRUE(kit.call("selftest_request").ok);

  auto decoded = kit.call("decode_file", {{"path", path("tone.wav")}});
  ASSERT_TRUE(decoded.ok) << decoded.body;
  EXPECT_NEAR(decoded.body["seconds"].get<double>(), 2.0, 0.01);
  EXPECT_EQ(decoded.body["channels"], 2);
  EXPECT_EQ(decoded.body["rate"], 44100);

  // This file is on the list, so it fails in decoding and must bring an error text, not a refusal.
  auto broken = kit.call("decode_file", {{"path", path("broken.mp3")}});
  EXPECT_FALSE(broken.ok);
  EXPECT_FALSE(broken.body["error"].get<std::string>().empty());

  // A sound WAV file that exists: being absent from the request's list is the one reason to refuse
  // it.
  auto unlisted = kit.call("decode_file", {{"path", path("other.wav")}});
  EXPECT_FALSE(unlisted.ok);
  EXPECT_EQ(unlisted.body["code"], "refused");
}

TEST_F(SelfTestCommands, EncodesTheRequestsFileInTheFormatOfItsDestination) {
  writeWholeFile(path("tone.wav"), wavFile(44100));
  startWith(Json{{"out", path("report.json")},
                 {"encode", {{"source", path("tone.wav")}, {"dest", path("out.flac")}}}});
  ASSERT_TRUE(kit.call("selftest_request").ok);
  Json tags = {{"title", "Self test"}, {"artist", "Sondrel"}, {"track", "3/12"}};

  auto encoded = kit.call(
      "encode_file", {{"source", path("tone.wav")}, {"dest", path("out.flac")}, {"tags", tags}});
  ASSERT_TRUE(encoded.ok) << encoded.body;
  EXPECT_EQ(encoded.body["ext"], "flac");
  std::string written = readWholeFile(path("out.flac"));
  // The size reported must be that of the file on disk.
  EXPECT_EQ(encoded.body["bytes"], written.size());
  // A FLAC stream begins with this marker, so the format really followed the destination's
  // extension and not just the name. The title is then looked for as plain text, as Vorbis
  // comments hold it.
  EXPECT_EQ(written.substr(0, 4), "fLaC");
  EXPECT_NE(written.find("TITLE=Self test"), std::string::npos);

  // The source is the allowed one and only the destination differs, so the refusal must come from
  // checking the destination, and before anything is written there.
  auto elsewhere = kit.call(
      "encode_file", {{"source", path("tone.wav")}, {"dest", path("else.flac")}, {"tags", tags}});
  EXPECT_EQ(elsewhere.body["code"], "refused");
  EXPECT_FALSE(fs::exists(path("else.flac")));
}

TEST_F(SelfTestCommands, PlaysTheScenariosFileAndNoOther) {
  writeWholeFile(path("tone.wav"), wavFile(44100));
  writeWholeFile(path("other.wav"), wavFile(44100));
  // A scenario is its kind, a colon and its argument; here the argument is the one path that may
  // be played.
  startWith(Json{{"out", path("report.json")}, {"run", "play:" + path("tone.wav")}});
  ASSERT_TRUE(kit.call("selftest_request").ok);
  auto played = kit.call("play_source", {{"id", "x"}, {"path", path("tone.wav")}});
  ASSERT_TRUE(played.ok) << played.body;
  EXPECT_EQ(played.body["local"], true);
  // The id is the same as before and the file is playable, so the path alone decides.
  EXPECT_EQ(kit.call("play_source", {{"id", "x"}, {"path", path("other.wav")}}).body["code"],
            "refused");
}

TEST_F(SelfTestCommands, RevealsTheScenariosFolderForABatchTheQueueDoesNotKnow) {
  startWith(Json{{"out", path("report.json")}, {"run", "reveal:" + path("Shown")}});
  ASSERT_TRUE(kit.call("selftest_request").ok);
  auto shown = kit.call("reveal_batch", {{"batchId", "scenario"}, {"folder", path("Shown")}});
  EXPECT_EQ(shown.body, "shown");
  // The test does not make this folder beforehand, so the call has to.
  EXPECT_TRUE(fs::is_directory(path("Shown")));
  // A folder outside the scenario is answered "gone", as a plain body and not a refusal. The call
  // list below shows that nothing was opened for it.
  auto other = kit.call("reveal_batch", {{"batchId", "scenario"}, {"folder", path("Other")}});
  EXPECT_EQ(other.body, "gone");
  EXPECT_EQ(kit.native.calls, std::vector<std::string>{"openPath " + path("Shown")});
}

TEST_F(SelfTestCommands, FetchesTheScenariosAddressOnceWithTheGivenHeaders) {
  FixtureServer server;
  // The page sends the Accept header back, so the length measured below is right only if the given
  // header arrived.
  server.handle("GET", "/page", [](const FixtureRequest& request) {
    return FixtureResponse::text("<p>caf\xC3\xA9 " + request.header("accept") + "</p>");
  });
  server.on("GET", "/other", FixtureResponse::text("other"));
  std::string page = server.baseUrl() + "/page";
  // The fetch scenario holds the address and, after a bar, the headers as a JSON object; the call
  // below repeats both.
  startWith(Json{{"out", path("report.json")}, {"run", "fetch:" + page + "|{\"Accept\":\"x/y\"}"}});
  ASSERT_TRUE(kit.call("selftest_request").ok);

  auto probe = kit.call("fetch_probe", {{"url", page}, {"headers", {{"Accept", "x/y"}}}});
  ASSERT_TRUE(probe.ok) << probe.body;
  EXPECT_EQ(probe.body["status"], 200);
  // The body is 16 bytes long in UTF-8, where é takes two. The value expected is 15, so é counts
  // once, as in decoded text.
  EXPECT_EQ(probe.body["bytes"], std::string("<p>café x/y</p>").size() - 1);
  EXPECT_GE(probe.body["headersMs"].get<int>(), 0);
  EXPECT_GE(probe.body["bodyMs"].get<int>(), 0);

  auto other =
      kit.call("fetch_probe", {{"url", server.baseUrl() + "/other"}, {"headers", Json::object()}});
  EXPECT_EQ(other.body["code"], "refused");
  // One request in all: the probe did not fetch twice, and the refused address was never contacted
  // although the server would have answered it.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SelfTestCommands, ReadsTheWindowsThemeBackAndFindsSourcesWithTheQueuesFinder) {
  // Started without a request, so these commands have to work outside a self-test scenario too.
  startWith(std::nullopt);
  ASSERT_TRUE(kit.call("set_window_theme", {{"theme", "light"}}).ok);
  EXPECT_EQ(kit.call("window_theme").body, "light");

  auto found = kit.call("find_source", {{"track", track("t1", "Song")}});
  EXPECT_EQ(found.body["ok"], true);
  EXPECT_EQ(found.body["matchedBy"], "ytmusic_song");
  auto missed = kit.call("find_source", {{"track", track("t2", "unmatched")}});
  // A search without a match is not a failed command: the body carries the outcome and its class.
  EXPECT_EQ(missed.body["failureClass"], "no_match");
}

}  // namespace
}  // namespace sondrel::app::testing
