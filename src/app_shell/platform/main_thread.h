#pragma once
// Work for the GTK main thread, asked from the app thread. The app-thread side
// awaits the answer; the main-thread side calls `done` exactly once.

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "core/runtime/task.h"

namespace sondrel::platform {

using Done = std::function<void(std::exception_ptr error, std::optional<std::string> value)>;

// Runs `work` on the main thread and resumes the caller with what it passed
// to `done`; an error passed there is thrown.
Task<std::optional<std::string>> onMainThread(std::function<void(Done done)> work);

// An error carrying a GLib error's message.
std::exception_ptr glibError(const char* message);

}  // namespace sondrel::platform
