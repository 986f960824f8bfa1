#pragma once
// The page API, declared once: every command the page may call with its
// arguments, answer and error codes, and every event the page may receive,
// with types written as TypeScript. The page's typed commands
// (page/src/api/commands.ts) are generated from these tables, and the
// command table checks each call's arguments against them.

#include <optional>
#include <string>
#include <vector>

#include "core/runtime/json.h"

namespace sondrel::app {

struct ArgDecl {
  std::string name;
  std::string type;  // TypeScript
  bool optional = false;
};

struct CommandDecl {
  std::string name;
  std::vector<ArgDecl> args;
  std::string answer;  // TypeScript
  // The codes a failure may carry for the page to branch on.
  std::vector<std::string> codes;
};

struct EventDecl {
  std::string name;
  std::string payload;  // TypeScript
};

const std::vector<CommandDecl>& pageCommands();
const std::vector<EventDecl>& pageEvents();
// The declaration of a page command; none for any other name.
const CommandDecl* findPageCommand(const std::string& name);

// Whether a JSON value fits a type of the declarations: string, number,
// boolean, true, false, null, unknown, a "quoted" literal, an array `T[]`, a
// union `A | B`, a declared alias (page_records.h), or a record type (any other
// name that starts with a capital, or `{ ... }`: an object).
bool fitsType(const Json& value, std::string_view type);

// Why the arguments do not fit the declaration, or none when they do.
std::optional<std::string> argumentProblem(const CommandDecl& command, const Json& args);

}  // namespace sondrel::app
