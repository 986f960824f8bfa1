/*
 * Checks the decisions around running the app's page in an installed browser, none of which needs
 * a browser here. They follow the life of such a window: which programs to try, the first one
 * present, the folder for its profile, the arguments to start it with, and whether its end was a
 * failure. The environment, the system and the presence test are passed in as values, so the
 * Windows rules can be tested on any machine.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "app_shell/platform/browser/app_mode_arguments.h"
#include "app_shell/platform/browser/browser_choice.h"
#include "app_shell/platform/browser/window_lifetime.h"

namespace sondrel::platform {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsSupersetOf;

using Env = std::map<std::string, std::string>;

// The closure keeps its own copy of the map, so the lookup stays valid after `env` is gone. A name
// that is not set gives nullopt, which is distinct from one set to an empty text.
EnvLookup lookup(const Env& env) {
  return [env](const std::string& name) -> std::optional<std::string> {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
}

struct CandidateCase {
  const char* what;
  BrowserSystem system;
  Env env;
  std::vector<std::string> expected;
};

class BrowserCandidates : public ::testing::TestWithParam<CandidateCase> {};

// ElementsAreArray compares order and length as well, so a candidate too many or in the wrong
// place fails. `what` names the case in the message.
TEST_P(BrowserCandidates, ListsTheInstallsBestFirst) {
  const auto& c = GetParam();
  EXPECT_THAT(browserCandidates(c.system, lookup(c.env)), ElementsAreArray(c.expected)) << c.what;
}

// The first Windows case pins the differences between browsers: Edge is tried under "Program Files
// (x86)" first, Chrome under "Program Files" first, and Chromium has no x86 entry, which makes 3 +
// 3 + 2 = 8. On posix the name is the outer loop and the folder the inner one:
// "/usr/bin::/opt/bin:" has two entries that are not empty, so five names give ten paths, with
// chromium tried in both folders before chromium-browser is tried at all.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserCandidates,
    ::testing::Values(
        CandidateCase{"Edge before Chrome before Chromium, machine-wide before per-user",
                      BrowserSystem::windows,
                      {{"ProgramFiles", "C:\\Program Files"},
                       {"ProgramFiles(x86)", "C:\\Program Files (x86)"},
                       {"LOCALAPPDATA", "C:\\Users\\Ann\\AppData\\Local"}},
                      {"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                       "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe",
                       "C:\\Users\\Ann\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe",
                       "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe",
                       "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe",
                       "C:\\Users\\Ann\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe",
                       "C:\\Program Files\\Chromium\\Application\\chrome.exe",
                       "C:\\Users\\Ann\\AppData\\Local\\Chromium\\Application\\chrome.exe"}},
        CandidateCase{
            "a folder the environment does not name is left out; the chosen one first",
            BrowserSystem::windows,
            {{"SONDREL_BROWSER", "D:\\Portable\\chrome.exe"}, {"LOCALAPPDATA", "C:\\L"}},
            {"D:\\Portable\\chrome.exe", "C:\\L\\Microsoft\\Edge\\Application\\msedge.exe",
             "C:\\L\\Google\\Chrome\\Application\\chrome.exe",
             "C:\\L\\Chromium\\Application\\chrome.exe"}},
        CandidateCase{
            "each name through every PATH folder, empty entries skipped",
            BrowserSystem::posix,
            {{"PATH", "/usr/bin::/opt/bin:"}},
            {"/usr/bin/chromium", "/opt/bin/chromium", "/usr/bin/chromium-browser",
             "/opt/bin/chromium-browser", "/usr/bin/google-chrome", "/opt/bin/google-chrome",
             "/usr/bin/google-chrome-stable", "/opt/bin/google-chrome-stable",
             "/usr/bin/microsoft-edge", "/opt/bin/microsoft-edge"}},
        CandidateCase{"no PATH: only the chosen browser",
                      BrowserSystem::posix,
                      {{"SONDREL_BROWSER", "/usr/bin/chromium"}},
                      {"/usr/bin/chromium"}},
        CandidateCase{"nothing named", BrowserSystem::windows, {}, {}}));

TEST(FirstPresent, TakesTheFirstCandidateThatIsAProgram) {
  std::vector<std::string> candidates{"/a/msedge", "/b/chrome", "/c/chromium"};
  // Presence is a predicate, so no disk is touched. "/c/chromium" passes it too, but "/b/chrome"
  // comes earlier in the list.
  auto present = [](const std::string& path) { return path != "/a/msedge"; };
  EXPECT_EQ(firstPresent(candidates, present), "/b/chrome");
  EXPECT_EQ(firstPresent(candidates, [](const std::string&) { return false; }), std::nullopt);
}

struct ProfileCase {
  const char* what;
  BrowserSystem system;
  Env env;
  std::optional<std::string> expected;  // none: no folder
};

class ProfileFolder : public ::testing::TestWithParam<ProfileCase> {};

// With no base folder to build on, the function throws HostError rather than falling back to some
// shared place.
TEST_P(ProfileFolder, IsPrivateToTheApp) {
  const auto& c = GetParam();
  if (!c.expected) {
    EXPECT_THROW(browserProfileFolder(c.system, lookup(c.env)), HostError) << c.what;
    return;
  }
  EXPECT_EQ(browserProfileFolder(c.system, lookup(c.env)), *c.expected) << c.what;
}

// The posix cases pin the order, XDG_CACHE_HOME before HOME, where ".cache" is added. The second
// Windows case sets HOME on purpose: it must not serve as a substitute for LOCALAPPDATA.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileFolder,
    ::testing::Values(ProfileCase{"Local AppData, not the roaming one",
                                  BrowserSystem::windows,
                                  {{"LOCALAPPDATA", "C:\\Users\\Ann\\AppData\\Local"},
                                   {"APPDATA", "C:\\Users\\Ann\\AppData\\Roaming"}},
                                  "C:\\Users\\Ann\\AppData\\Local\\app.sondrel.Sondrel\\Browser"},
                      ProfileCase{"Windows without Local AppData",
                                  BrowserSystem::windows,
                                  {{"HOME", "/home/ann"}},
                                  std::nullopt},
                      ProfileCase{"the cache folder when named",
                                  BrowserSystem::posix,
                                  {{"XDG_CACHE_HOME", "/tmp/cache"}, {"HOME", "/home/ann"}},
                                  "/tmp/cache/app.sondrel.Sondrel/browser"},
                      ProfileCase{"else the cache folder in the home folder",
                                  BrowserSystem::posix,
                                  {{"HOME", "/home/ann"}},
                                  "/home/ann/.cache/app.sondrel.Sondrel/browser"},
                      ProfileCase{"neither", BrowserSystem::posix, {}, std::nullopt}));

TEST(AppModeArguments, OpenThePageAloneInItsOwnProfileAtTheWindowSize) {
  auto arguments = appModeArguments("http://127.0.0.1:47815/s3cret/?window", "C:\\P\\Browser");
  // IsSupersetOf lets further switches be added without touching this test; those listed must be
  // present in any order.
  EXPECT_THAT(arguments, IsSupersetOf({
                             "--app=http://127.0.0.1:47815/s3cret/?window",
                             "--user-data-dir=C:\\P\\Browser",
                             "--window-size=1200,820",
                             "--no-first-run",
                             "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection",
                             "--autoplay-policy=no-user-gesture-required",
                         }));
  // The address is one argument of its own, never a switch of the browser's
  // made from what follows a space.
  for (const auto& argument : arguments) EXPECT_EQ(argument.rfind("--", 0), 0u) << argument;
}

struct EndCase {
  const char* what;
  RunResult result;
  bool stoppedByUs;
  // What the user is to be told; none means a clean end.
  std::optional<std::string> failure;
};

class WindowEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(WindowEnd, EndsSondrelCleanlyOrSaysWhy) {
  const auto& c = GetParam();
  EXPECT_EQ(windowEndFailure(c.result, c.stoppedByUs), c.failure) << c.what;
}

// An end we caused is never a failure, even with status 1; otherwise status 0 is clean. For a
// failure the last line that is not blank is quoted: "[1:1] starting\nMissing X server or
// $DISPLAY\n\n" yields the second line, past the empty one at the end. Output of nothing but
// blanks counts as silence and adds no colon, and without a status the text says "was stopped" in
// place of a number.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowEnd,
    ::testing::Values(
        EndCase{"the user closed the window", {0, "some log\n", false}, false, std::nullopt},
        EndCase{"Sondrel stopped the browser", {std::nullopt, "", true}, true, std::nullopt},
        EndCase{"stopped by us with a status", {1, "", true}, true, std::nullopt},
        EndCase{"the browser failed: its last words",
                {21, "[1:1] starting\nMissing X server or $DISPLAY\n\n", false},
                false,
                "the browser window ended with status 21: Missing X server or $DISPLAY"},
        EndCase{"the browser failed silently",
                {1, "", false},
                false,
                "the browser window ended with status 1"},
        EndCase{"the browser was killed from outside",
                {std::nullopt, "  \n", false},
                false,
                "the browser window was stopped"}));

}  // namespace
}  // namespace sondrel::platform
