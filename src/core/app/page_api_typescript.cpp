#include "core/app/page_api_typescript.h"

#include <cctype>
#include <set>

#include "core/app/page_api.h"

namespace sondrel::app {
namespace {

// open_link -> openLink
std::string functionName(const std::string& command) {
  std::string name;
  bool upper = false;
  for (char c : command) {
    if (c == '_') {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

// The record types a type names (the capitalised words but the built-ins).
void collectRecords(const std::string& type, std::set<std::string>& into) {
  static const std::set<std::string> builtIns = {"Record", "Partial"};
  for (std::size_t i = 0; i < type.size();) {
    if (!std::isupper(static_cast<unsigned char>(type[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < type.size() && std::isalnum(static_cast<unsigned char>(type[end]))) ++end;
    std::string word = type.substr(i, end - i);
    if (!builtIns.count(word)) into.insert(word);
    i = end;
  }
}

std::string argsType(const CommandDecl& command) {
  if (command.args.empty()) return "Record<string, never>";
  std::string text = "{ ";
  for (std::size_t i = 0; i < command.args.size(); ++i) {
    const ArgDecl& arg = command.args[i];
    if (i) text += "; ";
    text += arg.name + (arg.optional ? "?: " : ": ") + arg.type;
  }
  return text + " }";
}

std::string codesType(const CommandDecl& command) {
  if (command.codes.empty()) return "never";
  std::string text;
  for (const auto& code : command.codes) text += (text.empty() ? "\"" : " | \"") + code + "\"";
  return text;
}

bool allOptional(const CommandDecl& command) {
  for (const auto& arg : command.args)
    if (!arg.optional) return false;
  return true;
}

std::string commandFunction(const CommandDecl& command) {
  std::string quoted = "\"" + command.name + "\"";
  std::string params;
  if (!command.args.empty())
    params = "args: Args<" + quoted + ">" + (allOptional(command) ? " = {}" : "");
  return "export function " + functionName(command.name) + "(" + params + "): Answer<" + quoted +
         "> {\n  return invoke(" + quoted + ", " + (command.args.empty() ? "{}" : "args") +
         ");\n}\n";
}

}  // namespace

std::string pageApiTypeScript() {
  std::set<std::string> records;
  for (const auto& command : pageCommands()) {
    collectRecords(command.answer, records);
    for (const auto& arg : command.args) collectRecords(arg.type, records);
  }
  for (const auto& event : pageEvents()) collectRecords(event.payload, records);

  std::string text =
      "// Generated from the core's declarations in src/core/app/page_api.cpp by\n"
      "// `make page-api`; do not edit. A core test fails while the two differ.\n\n";
  text += "import type {\n";
  for (const auto& record : records) text += "  " + record + ",\n";
  text += "} from \"./records\";\nimport { invoke } from \"./transport\";\n\n";

  text += "// Each command's arguments, answer and the codes its failures may carry.\n";
  text += "export interface Commands {\n";
  for (const auto& command : pageCommands()) {
    text += "  " + command.name + ": {\n";
    text += "    args: " + argsType(command) + ";\n";
    text += "    answer: " + command.answer + ";\n";
    text += "    code: " + codesType(command) + ";\n";
    text += "  };\n";
  }
  text += "}\n\n";

  text += "// Each event's payload.\n";
  text += "export interface Events {\n";
  for (const auto& event : pageEvents()) {
    // Event names may hold hyphens, which a property name must quote.
    bool plain = event.name.find('-') == std::string::npos;
    std::string key = plain ? event.name : "\"" + event.name + "\"";
    text += "  " + key + ": " + event.payload + ";\n";
  }
  text += "}\n";

  text += "\ntype Args<K extends keyof Commands> = Commands[K][\"args\"];\n";
  text += "type Answer<K extends keyof Commands> = Promise<Commands[K][\"answer\"]>;\n";
  for (const auto& command : pageCommands()) text += "\n" + commandFunction(command);
  return text;
}

}  // namespace sondrel::app
