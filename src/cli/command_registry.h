#pragma once
// Subcommands of sondrel-cli register themselves here, one file each.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sondrel::cli {

// Receives the arguments after the command name; answers the exit status.
using Command = std::function<int(const std::vector<std::string>& args)>;

std::map<std::string, Command>& commands();

struct RegisterCommand {
  RegisterCommand(const std::string& name, Command command) {
    commands()[name] = std::move(command);
  }
};

}  // namespace sondrel::cli
