/*
 * Compares the page's checked-in TypeScript command list with the text generated from the core's
 * declarations. Command names are pulled out of both texts and compared in each direction, then
 * the whole texts must match. Further tests prove that the comparison notices a difference and
 * that the declarations themselves are well formed.
 */
#include "core/app/page_api.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

#include "core/app/page_api_typescript.h"
#include "tests/support/temp_folder.h"

namespace sondrel::app {
namespace {

// The command names of the Commands interface of a commands.ts text.
std::set<std::string> commandsIn(const std::string& typescript) {
  // Both positions are checked before the cut, because substr throws when its start is npos. A
  // text without the interface gives an empty set.
  std::set<std::string> names;
  auto start = typescript.find("export interface Commands {");
  auto end = typescript.find("\n}\n", start);
  if (start == std::string::npos || end == std::string::npos) return names;
  std::string block = typescript.substr(start, end - start);
  // Exactly two spaces of indentation are matched, so nested entries such as "    args: {" aren't
  // taken for commands.
  static const std::regex entry(R"(\n  ([a-z0-9_]+): \{)");
  for (std::sregex_iterator it(block.begin(), block.end(), entry), done; it != done; ++it)
    names.insert((*it)[1].str());
  return names;
}

// Looks in one direction only, so callers run it twice with the sets swapped. Each name gets a
// leading space, and an empty text means nothing is missing.
std::string sideOnly(const std::set<std::string>& one, const std::set<std::string>& other) {
  std::string missing;
  for (const auto& name : one)
    if (!other.count(name)) missing += " " + name;
  return missing;
}

TEST(PageApi, ThePagesCommandsAreTheCoresDeclarations) {
  const char* source = std::getenv("SONDREL_SOURCE_DIR");
  // Stops the test here when the variable is unset, since a string can't be built from a null
  // pointer.
  ASSERT_TRUE(source);
  std::string page = testing::readWholeFile(std::string(source) + "/" + kPageApiFile);
  std::string core = pageApiTypeScript();
  auto pageNames = commandsIn(page);
  auto coreNames = commandsIn(core);
  EXPECT_EQ(sideOnly(coreNames, pageNames), "") << "declared by the core only";
  EXPECT_EQ(sideOnly(pageNames, coreNames), "") << "declared by the page only";
  EXPECT_TRUE(page == core) << kPageApiFile
                            << " differs from the core's declarations: run `make page-api`";
}

TEST(PageApi, TheComparisonSeesACommandOnOneSideOnly) {
  std::string core = pageApiTypeScript();
  std::string withExtra = core;
  // 28 is the length of the searched line with its line break, so the new entry lands first inside
  // the interface and the next one still follows a line break.
  withExtra.insert(withExtra.find("export interface Commands {\n") + 28,
                   "  read_text: {\n    args: { path: string };\n    answer: string;\n  };\n");
  EXPECT_EQ(sideOnly(commandsIn(withExtra), commandsIn(core)), " read_text");
  EXPECT_EQ(sideOnly(commandsIn(core), commandsIn(withExtra)), "");
  // Guards the name pattern: an entry it failed to match would make the counts differ.
  EXPECT_EQ(commandsIn(core).size(), pageCommands().size());
}

TEST(PageApi, DeclarationsAreWellFormed) {
  std::set<std::string> seen;
  static const std::regex name("[a-z][a-z0-9_]*");
  for (const auto& command : pageCommands()) {
    EXPECT_TRUE(seen.insert(command.name).second) << "declared twice: " << command.name;
    EXPECT_TRUE(std::regex_match(command.name, name)) << command.name;
    // Starts afresh for each command, so two commands may share an argument name but one command
    // may not repeat it.
    std::set<std::string> args;
    for (const auto& arg : command.args)
      EXPECT_TRUE(args.insert(arg.name).second) << command.name << " " << arg.name;
  }
  for (const auto& event : pageEvents())
    EXPECT_TRUE(std::regex_match(event.name, std::regex("[a-z][a-z-]*"))) << event.name;
}

}  // namespace
}  // namespace sondrel::app
