/*
 * Registers small commands in a command table, calls them through the app loop and compares each
 * answer as JSON. Handlers that return values stand beside ones that throw, so a single list of
 * cases covers results, refused arguments and error codes. The later tests need no table: they run
 * the type check and the external address check over accepted and refused inputs.
 */
#include "core/app/command_table.h"

#include <gtest/gtest.h>

#include "core/app/native_commands.h"
#include "core/app/page_api.h"
#include "core/runtime/app_loop.h"

namespace sondrel::app {
namespace {

// Holds a message but no code. The code comes from the coder registered in the test, which
// recognises this type by a dynamic cast.
struct CodedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CommandTableTest : public ::testing::Test {
 protected:
  // The table hands back a task, and the loop runs it to its end, so a test gets a finished answer
  // instead of a coroutine.
  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    return loop.run(table.call(name, std::move(args)));
  }
  // Declared before the table, so the table is destroyed first, while the loop still exists.
  AppLoop loop;
  CommandTable table;
};

CommandDecl declared(std::string name, std::vector<ArgDecl> args = {}) {
  return CommandDecl{std::move(name), std::move(args), "unknown", {}};
}

TEST_F(CommandTableTest, AnswersValuesAndFailuresWithTheirCodes) {
  table.add(declared("echo", {{"text", "string"}, {"times", "number", true}}),
            [](Json args) -> Task<Json> {
              std::string text = textArg(args, "text");
              std::string out;
              // A missing or null `times` falls back to one copy, 2 turns "hi" into "hihi", and
              // zero or less would give an empty text.
              for (auto n = optionalIntegerArg(args, "times").value_or(1); n > 0; --n) out += text;
              co_return out;
            });
  table.add(declared("plain_failure"), [](Json) -> Task<Json> {
    // The unreachable co_return below makes this lambda a coroutine. Without it the exception
    // would leave the call itself, not the task.
    throw std::runtime_error("disk full");
    co_return nullptr;
  });
  table.add(declared("own_code"), [](Json) -> Task<Json> {
    // The second argument is the code, so this failure needs no coder to answer with "not_found".
    throw CommandError("gone", "not_found");
    co_return nullptr;
  });
  table.add(declared("coded"), [](Json) -> Task<Json> {
    throw CodedError("That link isn’t supported");
    co_return nullptr;
  });
  // Answers it wrote as text go out as they are; failures stay values.
  table.add(declared("written", {{"count", "number"}}), [](Json args) -> Task<std::string> {
    auto count = integerArg(args, "count");
    // -1 is a number and passes the argument check, so the range rule belongs to the handler and
    // brings its own code.
    if (count < 0) throw CommandError("no negative counts", "bad_count");
    co_return "{\"count\":" + std::to_string(count) + "}";
  });
  // Null means that the coder doesn't know the error. "disk full" therefore goes out with no code
  // key at all.
  table.addErrorCoder([](const std::exception& error) -> Json {
    return dynamic_cast<const CodedError*>(&error) ? Json("unsupported") : Json(nullptr);
  });

  // The body is compared whole, so a code key too many or too few fails the case just as a wrong
  // message does.
  struct Case {
    std::string name;
    Json args;
    bool ok;
    Json body;
  } cases[] = {
      {"echo", {{"text", "hi"}}, true, "hi"},
      {"echo", {{"text", "hi"}, {"times", 2}}, true, "hihi"},
      {"echo", {{"text", "hi"}, {"times", nullptr}}, true, "hi"},
      {"echo", Json::object(), false, {{"error", "invalid args: `text` must be string"}}},
      {"echo", {{"text", 3}}, false, {{"error", "invalid args: `text` must be string"}}},
      {"echo",
       {{"text", "hi"}, {"times", "2"}},
       false,
       {{"error", "invalid args: `times` must be number"}}},
      {"echo", Json::array(), false, {{"error", "invalid args for command echo"}}},
      {"missing", Json::object(), false, {{"error", "unknown command missing"}}},
      {"plain_failure", Json::object(), false, {{"error", "disk full"}}},
      {"own_code", Json::object(), false, {{"error", "gone"}, {"code", "not_found"}}},
      {"coded",
       Json::object(),
       false,
       {{"error", "That link isn’t supported"}, {"code", "unsupported"}}},
      {"written", {{"count", 3}}, true, {{"count", 3}}},
      {"written", {{"count", "3"}}, false, {{"error", "invalid args: `count` must be number"}}},
      {"written", {{"count", -1}}, false, {{"error", "no negative counts"}, {"code", "bad_count"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args.dump());
    auto answer = call(c.name, c.args);
    EXPECT_EQ(answer.ok, c.ok);
    // Parsing puts both kinds of answer on the same footing: the text that "written" builds by
    // hand and the values the other commands return.
    EXPECT_EQ(Json::parse(answerText(answer)), c.body);
  }
}

TEST(DeclaredTypes, ValuesFitTheirTypes) {
  struct Case {
    Json value;
    std::string type;
    bool fits;
  } cases[] = {
      {"a", "string", true},
      {3, "string", false},
      {2.5, "number", true},
      {true, "boolean", true},
      {nullptr, "string | null", true},
      {"x", "string | null", true},
      {1, "string | null", false},
      {Json::array({"a", "b"}), "string[]", true},
      {Json::array({"a", 1}), "string[]", false},
      {Json::array({Json::object()}), "Track[]", true},
      {Json::array({"t"}), "Track[]", false},
      {nullptr, "Placement[] | null", true},
      {Json::object(), "Record<string, string>", true},
      {Json::object(), "Partial<Settings>", true},
      {Json::array(), "Track", false},
      {"dark", R"("light" | "dark" | "system")", true},
      {"dim", R"("light" | "dark" | "system")", false},
      {Json::array(), "unknown", true},
      {true, "true", true},
      {false, "true", false},
      {Json::object(), "{ source: string; dest: string }", true},
      {"flac", "AudioFormat", true},
      {"ogg", "AudioFormat", false},
      {Json::object(), "AudioFormat", false},
  };
  // Record names are checked loosely and value lists closely: an empty object passes as an element
  // of "Track[]", while "AudioFormat" takes "flac" but refuses "ogg".
  for (const auto& c : cases)
    EXPECT_EQ(fitsType(c.value, c.type), c.fits) << c.value.dump() << " as " << c.type;
}

TEST(ExternalAddress, OnlyWebMailAndPhoneAddressesGoToTheSystem) {
  // The upper-case address shows that the scheme is compared without regard to case.
  for (const char* yes : {"https://open.spotify.com/x", "HTTP://a", "mailto:a@b.c", "tel:+123"})
    EXPECT_TRUE(isExternalAddress(yes)) << yes;
  for (const char* no : {"file:///etc/passwd", "javascript:alert(1)", "/home/u", "ftp://x", ""})
    EXPECT_FALSE(isExternalAddress(no)) << no;
}

}  // namespace
}  // namespace sondrel::app
