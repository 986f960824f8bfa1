/*
 * Passes text to a hand-over from the start environment or from later launches, then takes it out
 * through the app loop. A take empties what was waiting, a newer text replaces an older one, and
 * blank text counts as nothing. The event hub is watched alongside, because each launch with real
 * text must also be announced.
 */
#include "core/app/hand_over.h"

#include <gtest/gtest.h>

#include "core/runtime/app_loop.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace sondrel::app {
namespace {

using sondrel::testing::TempFolder;
using sondrel::testing::TestHost;

struct Case {
  const char* name;
  std::optional<std::string> startText;      // SONDREL_OPEN
  std::vector<std::string> givenBeforeTake;  // later launches' links
  // An empty optional means that the take finds nothing waiting.
  std::optional<std::string> firstTake, secondTake;
  int events;
};

class HandOverTest : public ::testing::TestWithParam<Case> {};

TEST_P(HandOverTest, TheNewestTextIsTakenOnce) {
  const auto& c = GetParam();
  TempFolder temp;
  AppLoop loop;
  TestHost host(temp.path());
  // Set before the hand-over is built, so the case holds whether the text is read at construction
  // or at the first take.
  if (c.startText) host.env()["SONDREL_OPEN"] = *c.startText;
  EventHub events;
  HandOver handOver(host, events);
  for (const auto& text : c.givenBeforeTake) handOver.give(text);
  EXPECT_EQ(loop.run(handOver.take()), c.firstTake);
  EXPECT_EQ(loop.run(handOver.take()), c.secondTake);
  // Event ids count up from 1, so the last id is also the number of announcements. An album
  // followed by a blank launch gives 1.
  EXPECT_EQ(events.lastId(), static_cast<std::uint64_t>(c.events));
}

const std::string kAlbum = "https://open.spotify.com/album/2noRn2Aes5aoNVsU6iWThc";
const std::string kTrack = "spotify:track:4uLU6hMCjMI75M1A2tKUQC";

// The last argument turns each case's name into part of the test's name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOverTest,
    ::testing::Values(
        Case{"Nothing", std::nullopt, {}, std::nullopt, std::nullopt, 0},
        Case{"StartTextOnce", kAlbum, {}, kAlbum, std::nullopt, 0},
        Case{"BlankStartTextIsNothing", " \n", {}, std::nullopt, std::nullopt, 0},
        Case{"LaterLaunchOutranksStartText", kAlbum, {kTrack}, kTrack, std::nullopt, 1},
        Case{"NewestOfTwoLaunches", std::nullopt, {kAlbum, kTrack}, kTrack, std::nullopt, 2},
        Case{"BlankLaunchKeepsTheWaitingText",
             std::nullopt,
             {kAlbum, "  "},
             kAlbum,
             std::nullopt,
             1}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(HandOver, ALaunchAfterTheFirstTakeWaitsForTheNext) {
  TempFolder temp;
  AppLoop loop;
  TestHost host(temp.path());
  host.env()["SONDREL_OPEN"] = kAlbum;
  EventHub events;
  HandOver handOver(host, events);
  EXPECT_EQ(loop.run(handOver.take()), kAlbum);
  // The start text is already spent here, so this text is announced, waits for the second take and
  // leaves nothing for the third.
  handOver.give(kTrack);
  EXPECT_EQ(events.waitAfter(0, std::chrono::milliseconds(0)).events.at(0).name, "open-text");
  EXPECT_EQ(loop.run(handOver.take()), kTrack);
  EXPECT_EQ(loop.run(handOver.take()), std::nullopt);
}

}  // namespace
}  // namespace sondrel::app
