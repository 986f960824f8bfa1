#pragma once
// The commands the page may call over the bridge: a name, a JSON object of
// arguments, a JSON answer. Handlers run on the app thread. A failure answers
// {error, code?}: the message the user sees, and a code where the page
// branches on the kind of failure.

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/app/page_api.h"
#include "core/runtime/json.h"
#include "core/runtime/task.h"

namespace sondrel::app {

// A failure with an optional code for the page to branch on.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& message, Json code = nullptr)
      : std::runtime_error(message), code_(std::move(code)) {}
  const Json& code() const { return code_; }

 private:
  Json code_;
};

struct CommandAnswer {
  bool ok = true;
  Json body;  // the value, or {error, code?}
  // The value as JSON text instead, from a command that writes its answer
  // itself: re-building a large answer as values costs more than sending it.
  std::optional<std::string> text;

  static CommandAnswer failure(Json body) { return {false, std::move(body), std::nullopt}; }
};

// The answer as the page receives it.
std::string answerText(const CommandAnswer& answer);

class CommandTable {
 public:
  using Handler = std::function<Task<Json>(Json args)>;
  // Answers its value as JSON text.
  using TextHandler = std::function<Task<std::string>(Json args)>;
  // Answers the code a failure carries, or null when it is not its kind.
  using ErrorCoder = std::function<Json(const std::exception&)>;

  // Replaces any handler of the same name. Calls whose arguments do not fit
  // the declaration fail before the handler runs.
  void add(CommandDecl declaration, Handler handler);
  void add(CommandDecl declaration, TextHandler handler);
  void addErrorCoder(ErrorCoder coder);
  bool has(const std::string& name) const { return handlers_.count(name) != 0; }
  std::vector<std::string> names() const;

  // Runs the command; never throws. Must be awaited on the app thread, and
  // the table must not change while calls run.
  Task<CommandAnswer> call(std::string name, Json args) const;

 private:
  Json codeOf(const std::exception& error) const;

  struct Entry {
    CommandDecl declaration;
    std::variant<Handler, TextHandler> handler;
  };
  std::map<std::string, Entry> handlers_;
  std::vector<ErrorCoder> coders_;
};

// Argument readers: a missing or mistyped argument fails the call before the
// command runs, naming the argument.
std::string textArg(const Json& args, const std::string& name);
std::optional<std::string> optionalTextArg(const Json& args, const std::string& name);
bool boolArg(const Json& args, const std::string& name);
// `fallback` when the argument is missing or null.
bool boolArg(const Json& args, const std::string& name, bool fallback);
std::int64_t integerArg(const Json& args, const std::string& name);
std::optional<std::int64_t> optionalIntegerArg(const Json& args, const std::string& name);
std::vector<std::string> textListArg(const Json& args, const std::string& name);
// A record read leniently by its from_json; none when missing or null.
template <class T>
std::optional<T> optionalRecordArg(const Json& args, const std::string& name) {
  auto found = args.find(name);
  if (found == args.end() || found->is_null()) return std::nullopt;
  return found->template get<T>();
}

}  // namespace sondrel::app
