#pragma once
// Runs one of the application's own tools as a child process, streaming its
// output lines and stopping it on cancellation.

#include <functional>
#include <string>
#include <vector>

#include "core/runtime/task.h"
#include "host/cancels.h"
#include "host/host.h"

namespace sondrel {

// The program's canonical path. Throws HostError "<program>: <description>".
// Blocking: call it through offload().
std::string canonicalProgram(const std::string& program);

// Throws HostError "<program> is not one of the app's tools" unless
// `canonical` lies inside one of the roots that resolve (a root that does not
// exist is left out). Blocking.
void checkToolRoots(const std::string& program, const std::string& canonical,
                    const std::vector<std::string>& roots);

using LineSink = std::function<void(const std::string& line)>;

// Starts `canonical` with `args` (stdin on the null device, both outputs
// piped), registers `id` in `cancels`, hands every output line to `onLine` on
// the app thread and answers once the child has ended and both pipes closed.
Task<RunResult> runProgram(std::string id, std::string canonical, std::vector<std::string> args,
                           Cancels& cancels, LineSink onLine);

}  // namespace sondrel
