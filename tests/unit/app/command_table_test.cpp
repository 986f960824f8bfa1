#include "core/app/command_table.h"

#include <gtest/gtest.h>

#include "core/app/native_commands.h"
#include "core/runtime/app_loop.h"

namespace sondrel::app {
namespace {

struct CodedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CommandTableTest : public ::testing::Test {
 protected:
  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    return loop.run(table.call(name, std::move(args)));
  }
  AppLoop loop;
  CommandTable table;
};

TEST_F(CommandTableTest, AnswersValuesAndFailuresWithTheirCodes) {
  table.add("echo", [](Json args) -> Task<Json> { co_return textArg(args, "text"); });
  table.add("plain_failure", [](Json) -> Task<Json> {
    throw std::runtime_error("disk full");
    co_return nullptr;
  });
  table.add("own_code", [](Json) -> Task<Json> {
    throw CommandError("gone", "not_found");
    co_return nullptr;
  });
  table.add("coded", [](Json) -> Task<Json> {
    throw CodedError("That link isn’t supported");
    co_return nullptr;
  });
  table.addErrorCoder([](const std::exception& error) -> Json {
    return dynamic_cast<const CodedError*>(&error) ? Json("unsupported") : Json(nullptr);
  });

  struct Case {
    std::string name;
    Json args;
    bool ok;
    Json body;
  } cases[] = {
      {"echo", {{"text", "hi"}}, true, "hi"},
      {"echo", Json::object(), false, {{"error", "invalid args: `text` must be text"}}},
      {"echo", {{"text", 3}}, false, {{"error", "invalid args: `text` must be text"}}},
      {"echo", Json::array(), false, {{"error", "invalid args for command echo"}}},
      {"missing", Json::object(), false, {{"error", "unknown command missing"}}},
      {"plain_failure", Json::object(), false, {{"error", "disk full"}}},
      {"own_code", Json::object(), false, {{"error", "gone"}, {"code", "not_found"}}},
      {"coded",
       Json::object(),
       false,
       {{"error", "That link isn’t supported"}, {"code", "unsupported"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args.dump());
    auto answer = call(c.name, c.args);
    EXPECT_EQ(answer.ok, c.ok);
    EXPECT_EQ(answer.body, c.body);
  }
}

TEST_F(CommandTableTest, NativeCommandsWithoutAWindowNeedTheDesktopApp) {
  addNativeCommands(table, nullptr);
  for (const char* name : {"open_url", "open_path", "reveal_path", "choose_folder",
                           "clipboard_text", "set_window_theme", "set_full_screen"}) {
    auto answer = call(name, {{"url", "https://example.com"}, {"path", "/tmp"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.body["error"], std::string(name) + " needs the desktop app");
  }
}

TEST(ExternalAddress, OnlyWebMailAndPhoneAddressesGoToTheSystem) {
  for (const char* yes : {"https://open.spotify.com/x", "HTTP://a", "mailto:a@b.c", "tel:+123"})
    EXPECT_TRUE(isExternalAddress(yes)) << yes;
  for (const char* no : {"file:///etc/passwd", "javascript:alert(1)", "/home/u", "ftp://x", ""})
    EXPECT_FALSE(isExternalAddress(no)) << no;
}

}  // namespace
}  // namespace sondrel::app
