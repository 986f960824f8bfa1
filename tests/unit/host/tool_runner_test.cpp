/*
 * Runs real shell scripts through the tool runner and checks their lines, exit codes, stopping and
 * admission. The fixture writes a script into the host's tools or resources folder, starts it
 * under the id "run-1" and drives the loop until the run has ended. Lines of both output streams
 * arrive through the runLine event and collect in one vector, and the optional onLine hook lets a
 * test act while the tool is still running.
 */
#include "host/tool_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "core/runtime/app_loop.h"
#include "core/runtime/future.h"
#include "core/runtime/utf8.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace sondrel {
namespace {
namespace fs = std::filesystem;
using testing::TempFolder;
using testing::TestHost;
using testing::writeWholeFile;

// Takes the id by value so that the coroutine's frame owns it after the caller's temporary is
// gone. The host and the answer are references and must outlive the task.
Task<void> cancelInto(Host& host, std::string id, bool& answer) {
  answer = co_await host.cancel(std::move(id));
}

class ToolRunnerTest : public ::testing::Test {
 protected:
  ToolRunnerTest() : host(root.path()) {
    HostEvents events;
    events.runLine = [this](const std::string& id, const std::string& line) {
      EXPECT_EQ(id, "run-1");
      lines.push_back(line);
      // Called after the line is stored, so a hook finds it in the vector already.
      if (onLine) onLine(line);
    };
    host.setEvents(events);
  }

  // Returns the path, so a script can be written and run in one expression. The permission bits
  // are added to those the file has, not set in their place.
  std::string script(const std::string& path, const std::string& body, bool executable = true) {
    writeWholeFile(path, "#!/bin/sh\n" + body + "\n");
    if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    return path;
  }
  std::string tool(const std::string& name, const std::string& body) {
    return script(host.folders().tools + "/" + name, body);
  }

  RunResult run(const std::string& program) {
    return loop.run(host.runTool({"run-1", program, {}, "download"}));
  }
  std::string failure(const std::string& program) {
    try {
      run(program);
    } catch (const HostError& error) {
      return error.what();
    }
    // A run that succeeds unexpectedly shows up as this text in the comparison.
    return "no failure";
  }

  // Declared before the host, which is built on this folder and destroyed before it.
  TempFolder root;
  TestHost host;
  AppLoop loop;
  std::vector<std::string> lines;
  std::function<void(const std::string&)> onLine;
};

// A carriage return before the line feed is dropped, an empty line is kept, and a last line
// without a line feed still counts. The kept error text ends every line with a line feed, so "c"
// becomes "c\n". The byte \377 is not valid UTF-8 and turns into U+FFFD, the bytes EF BF BD.
TEST_F(ToolRunnerTest, SplitsEachStreamIntoLinesAndKeepsTheErrorOutput) {
  struct Case {
    std::string body;
    std::vector<std::string> lines;
    std::string stderrText;
    int code;
  };
  const Case cases[] = {
      {"printf 'a\\r\\nb\\nc'", {"a", "b", "c"}, "", 0},
      {"printf 'a\\r\\nb\\nc' >&2; exit 3", {"a", "b", "c"}, "a\nb\nc\n", 3},
      {"printf 'ok\\377\\n\\n'", {"ok\xEF\xBF\xBD", ""}, "", 0},
      {"true", {}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // The cases share one fixture, so the lines of the previous run must go first.
    lines.clear();
    auto result = run(tool("t.sh", c.body));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(result.stderrText, c.stderrText);
    EXPECT_EQ(result.code, c.code);
    EXPECT_FALSE(result.killed);
  }
}

TEST_F(ToolRunnerTest, KeepsAtMost20000BytesOfErrorOutputFromACharacterBoundary) {
  // 1072 lines of 28 bytes: 30,016 bytes of three-byte characters.
  auto result = run(tool("t.sh",
                         "i=0; while [ $i -lt 1072 ]; do printf '€€€€€€€€€\\n' >&2; "
                         "i=$((i+1)); done"));
  std::string full;
  for (int i = 0; i < 1072; ++i) full += "€€€€€€€€€\n";
  EXPECT_LE(result.stderrText.size(), 20000u);
  // Cutting 30,016 bytes to the last 20,000 starts at byte 10,016, which is offset 20 of a 28-byte
  // line and the third byte of a character. Skipping to the next character leaves 19,999 bytes.
  EXPECT_GE(result.stderrText.size(), 19997u);
  EXPECT_TRUE(isValidUtf8(result.stderrText));
  EXPECT_TRUE(full.ends_with(result.stderrText));
  // The limit applies to the kept text, not to the lines reported while the tool runs.
  EXPECT_EQ(lines.size(), 1072u);
}

TEST_F(ToolRunnerTest, AnEndlessLineIsKeptToItsFirst64KiB) {
  // 3 MB without a line feed on each stream, then a line of its own.
  std::string endless = "head -c 3000000 /dev/zero | tr '\\0' a";
  auto result = run(tool("t.sh", endless + "; echo; echo next; (" + endless + "; echo) >&2"));
  // Three lines in all: what exceeds 64 KiB is dropped up to the next line feed, not handed on as
  // further lines.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(64 * 1024, 'a'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(64 * 1024, 'a'));
  // The shortened line and its line feed are 65,537 bytes, of which the last 20,000 are kept.
  EXPECT_EQ(result.stderrText, std::string(19999, 'a') + "\n");
}

TEST_F(ToolRunnerTest, AnswersOnlyWhenHelpersHoldingThePipesAreDone) {
  // The shell exits right after "early", but its background helper inherited the pipes and writes
  // to them 0.3 seconds later.
  auto result = run(tool("t.sh", "(sleep 0.3; echo late) & echo early"));
  EXPECT_EQ(lines, (std::vector<std::string>{"early", "late"}));
  EXPECT_EQ(result.code, 0);
}

TEST_F(ToolRunnerTest, CancellingOrReplacingTheIdStopsTheToolAndItsHelpers) {
  // The helper holds the pipes: the run only ends if it is stopped as well.
  auto program = tool("t.sh", "sleep 30 & echo started; wait");
  bool answer = false;
  // The hook is a plain function and cannot await, so the cancel is spawned as a task of its own
  // while the run is still going.
  onLine = [&](const std::string&) { spawn(cancelInto(host, "run-1", answer)); };
  auto result = run(program);
  EXPECT_TRUE(answer);
  EXPECT_TRUE(result.killed);
  EXPECT_EQ(result.code, std::nullopt);  // ended by a signal
  // The finished run has given up its id, so there is nothing left to cancel.
  EXPECT_FALSE(loop.run(host.cancel("run-1")));

  std::optional<JobReceiver> replacement;
  // Registering a second job under the same id pushes out the first, which stops its tool. The
  // receiver is kept outside the hook so that it outlives the call.
  onLine = [&](const std::string&) { replacement.emplace(host.cancels().registerJob("run-1")); };
  EXPECT_TRUE(run(program).killed);
  // Every child was reaped.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ToolRunnerTest, AdmitsOnlyProgramsInsideTheToolsOrResourcesFolder) {
  const auto tools = host.folders().tools;
  const auto resources = host.folders().resources;
  struct Case {
    std::string name;
    // Called inside the loop, so each script or link is created just before its own run. The
    // expected error is a function too, because it contains the path made here.
    std::function<std::string()> program;
    std::function<std::string(const std::string&)> error;  // empty text: admitted
  };
  auto admitted = [](const std::string&) { return std::string(); };
  auto outside = [](const std::string& program) {
    return program + " is not one of the app's tools";
  };
  const Case cases[] = {
      {"through a relative path with '..'",
       [&] {
         tool("ok.sh", "echo ok");
         return fs::relative(tools + "/../tools/ok.sh").string();
       },
       admitted},
      {"in the resources folder", [&] { return script(resources + "/qjs", "echo ok"); }, admitted},
      {"missing", [&] { return tools + "/none.sh"; },
       [](const std::string& program) { return program + ": No such file or directory"; }},
      {"outside both folders", [&] { return script(root / "elsewhere/yt-dlp.exe", "echo ok"); },
       outside},
      {"in a folder whose name only starts like the tools folder",
       [&] { return script(tools + "-old/yt-dlp", "echo ok"); }, outside},
      {"a link in the tools folder pointing outside",
       [&] {
         auto target = script(root / "elsewhere/real.sh", "echo ok");
         fs::create_directories(tools);
         // The link's own path lies in the tools folder, but admission is judged by the file it
         // resolves to.
         fs::create_symlink(target, tools + "/link.sh");
         return tools + "/link.sh";
       },
       outside},
      {"not executable", [&] { return script(tools + "/plain.sh", "echo ok", false); },
       [](const std::string& program) {
         // This program passes admission and fails at its start, so the message shows the resolved
         // path instead of the one given.
         return "could not start " + fs::canonical(program).string() + ": Permission denied";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto program = c.program();
    auto expected = c.error(program);
    if (expected.empty()) {
      EXPECT_EQ(run(program).code, 0);
    } else {
      EXPECT_EQ(failure(program), expected);
      // Nothing was registered.
      EXPECT_FALSE(loop.run(host.cancel("run-1")));
    }
  }
}

TEST_F(ToolRunnerTest, BeforeTheToolsFolderExistsOnlyResourcesAreAdmitted) {
  // Guards the premise that the fixture has not created the tools folder. Its absence must not
  // keep programs in the resources folder from running.
  ASSERT_FALSE(fs::exists(host.folders().tools));
  EXPECT_EQ(run(script(host.folders().resources + "/qjs", "echo ok")).code, 0);
  EXPECT_EQ(lines, std::vector<std::string>{"ok"});
}

}  // namespace
}  // namespace sondrel
