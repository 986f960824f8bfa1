/*
 * Takes a command from its name and JSON arguments to an answer. call() finds the entry, checks
 * the arguments against the declaration, awaits the handler and turns whatever it throws into a
 * failure body, with codeOf() supplying the code. The argument readers at the end serve the
 * handlers: they throw CommandError, which call() catches like other failures. answerText() then
 * renders either form of answer as text.
 */
#include "core/app/command_table.h"

#include "core/runtime/json_path.h"
#include "core/runtime/json_text.h"

namespace sondrel::app {

// Text from a TextHandler goes out as it stands, without being parsed or checked. Failures carry
// no text and so always come from the body.
std::string answerText(const CommandAnswer& answer) {
  return answer.text ? *answer.text : dumpJson(answer.body);
}

void CommandTable::add(CommandDecl declaration, Handler handler) {
  // Copied first because the right side of the assignment is evaluated before the subscript, when
  // declaration.name would already have been moved away.
  std::string name = declaration.name;
  handlers_[name] = Entry{std::move(declaration), std::move(handler)};
}

void CommandTable::add(CommandDecl declaration, TextHandler handler) {
  std::string name = declaration.name;
  handlers_[name] = Entry{std::move(declaration), std::move(handler)};
}

void CommandTable::addErrorCoder(ErrorCoder coder) {
  coders_.push_back(std::move(coder));
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

Json CommandTable::codeOf(const std::exception& error) const {
  // A CommandError settles the matter even when its code is null: the coders are not asked.
  if (auto* own = dynamic_cast<const CommandError*>(&error)) return own->code();
  for (const auto& coder : coders_) {
    // The first code that is not null wins, so coders for overlapping kinds of error depend on the
    // order they were added in.
    Json code = coder(error);
    if (!code.is_null()) return code;
  }
  return nullptr;
}

Task<CommandAnswer> CommandTable::call(std::string name, Json args) const {
  auto found = handlers_.find(name);
  if (found == handlers_.end())
    co_return CommandAnswer::failure(Json{{"error", "unknown command " + name}});
  if (auto problem = argumentProblem(found->second.declaration, args))
    co_return CommandAnswer::failure(Json{{"error", *problem}});
  Json failure;
  try {
    // Refers into the map across the awaits below; replacing the entry meanwhile would destroy the
    // handler that is running.
    const auto& handler = found->second.handler;
    if (const auto* text = std::get_if<TextHandler>(&handler))
      co_return CommandAnswer{true, nullptr, co_await (*text)(std::move(args))};
    co_return CommandAnswer{true, co_await std::get<Handler>(handler)(std::move(args)),
                            std::nullopt};
  } catch (const std::exception& error) {
    failure = Json{{"error", error.what()}};
    Json code = codeOf(error);
    // The key is left out, not set to null, when there is no code.
    if (!code.is_null()) failure["code"] = code;
  } catch (...) {
    // What is thrown here is no std::exception and has no message to pass on.
    failure = Json{{"error", "background task failed"}};
  }
  co_return CommandAnswer::failure(std::move(failure));
}

namespace {
[[noreturn]] void badArg(const std::string& name, const char* expected) {
  // For an argument "offset" that should be a number this reads: invalid args: `offset` must be a
  // number.
  throw CommandError("invalid args: `" + name + "` must be " + expected);
}
}  // namespace

std::string textArg(const Json& args, const std::string& name) {
  auto found = args.find(name);
  if (found == args.end() || !found->is_string()) badArg(name, "text");
  return found->get<std::string>();
}

std::optional<std::string> optionalTextArg(const Json& args, const std::string& name) {
  auto found = args.find(name);
  if (found == args.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) badArg(name, "text or null");
  return found->get<std::string>();
}

bool boolArg(const Json& args, const std::string& name) {
  auto found = args.find(name);
  if (found == args.end() || !found->is_boolean()) badArg(name, "a boolean");
  return found->get<bool>();
}

bool boolArg(const Json& args, const std::string& name, bool fallback) {
  auto found = args.find(name);
  if (found == args.end() || found->is_null()) return fallback;
  // The fallback covers absence only. A present value of another type, such as "yes", still fails
  // in the strict reader.
  return boolArg(args, name);
}

std::optional<std::int64_t> optionalIntegerArg(const Json& args, const std::string& name) {
  auto found = args.find(name);
  if (found == args.end() || found->is_null()) return std::nullopt;
  // Absent and null have returned by now, so a value integerOf cannot read is an error and not an
  // empty result.
  auto number = integerOf(*found);
  if (!number) badArg(name, "a number");
  return number;
}

std::int64_t integerArg(const Json& args, const std::string& name) {
  auto value = optionalIntegerArg(args, name);
  // Only a missing or null value gets this far empty; a mistyped one has already failed with the
  // same message.
  if (!value) badArg(name, "a number");
  return *value;
}

std::vector<std::string> textListArg(const Json& args, const std::string& name) {
  auto found = args.find(name);
  if (found == args.end() || !found->is_array()) badArg(name, "a list of texts");
  std::vector<std::string> texts;
  for (const auto& entry : *found) {
    if (!entry.is_string()) badArg(name, "a list of texts");
    texts.push_back(entry.get<std::string>());
  }
  return texts;
}

}  // namespace sondrel::app
