#include "core/app/command_table.h"

namespace sondrel::app {

void CommandTable::add(const std::string& name, Handler handler) {
  handlers_[name] = std::move(handler);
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
  if (auto* own = dynamic_cast<const CommandError*>(&error)) return own->code();
  for (const auto& coder : coders_) {
    Json code = coder(error);
    if (!code.is_null()) return code;
  }
  return nullptr;
}

Task<CommandAnswer> CommandTable::call(std::string name, Json args) const {
  auto found = handlers_.find(name);
  if (found == handlers_.end())
    co_return CommandAnswer{false, Json{{"error", "unknown command " + name}}};
  if (!args.is_object())
    co_return CommandAnswer{false, Json{{"error", "invalid args for command " + name}}};
  Json failure;
  try {
    co_return CommandAnswer{true, co_await found->second(std::move(args))};
  } catch (const std::exception& error) {
    failure = Json{{"error", error.what()}};
    Json code = codeOf(error);
    if (!code.is_null()) failure["code"] = code;
  } catch (...) {
    failure = Json{{"error", "background task failed"}};
  }
  co_return CommandAnswer{false, std::move(failure)};
}

namespace {
[[noreturn]] void badArg(const std::string& name, const char* expected) {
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

}  // namespace sondrel::app
