#include "host/tool_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/runtime/blocking.h"
#include "core/runtime/future.h"
#include "host/output_lines.h"
#include "host/pipe_lines.h"
#include "host/path_inside.h"

extern char** environ;

namespace sondrel {
namespace fs = std::filesystem;

namespace {

std::string describe(int error) {
  return std::strerror(error);
}

struct Child {
  pid_t pid;
  int out;
  int err;
};

// The child's side between fork and exec: only calls that are safe there.
// Errors go back through `report` as an errno value.
[[noreturn]] void becomeTool(const char* program, char* const* argv, int out, int err, int report,
                             pid_t parent) {
  // Its own process group, so that stopping the tool also stops the helpers
  // it started. It dies with this process: an engine left running after a
  // crash would go on writing into a work folder the next start reuses.
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  // Default signal handling whatever this process ignores or blocks.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &fallback, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int input = ::open("/dev/null", O_RDONLY);
  if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
    int error = errno;
    [[maybe_unused]] auto written = ::write(report, &error, sizeof error);
    ::_exit(127);
  }
  ::execve(program, argv, environ);
  int error = errno;
  [[maybe_unused]] auto written = ::write(report, &error, sizeof error);
  ::_exit(127);
}

Child startChild(const std::string& program, const std::vector<std::string>& args) {
  auto fail = [&](int error) -> HostError {
    return HostError("could not start " + program + ": " + describe(error));
  };
  // Close-on-exec, so that children started at the same time by other runs
  // do not hold these pipes open; `report` closes on a successful exec.
  int out[2], err[2], report[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw fail(errno);
  if (::pipe2(err, O_CLOEXEC) != 0) {
    int saved = errno;
    ::close(out[0]);
    ::close(out[1]);
    throw fail(saved);
  }
  if (::pipe2(report, O_CLOEXEC) != 0) {
    int saved = errno;
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    throw fail(saved);
  }

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) becomeTool(program.c_str(), argv.data(), out[1], err[1], report[1], parent);
  int forkError = pid < 0 ? errno : 0;
  // Here too, so that a stop right after the start finds the group.
  if (pid > 0) ::setpgid(pid, pid);
  ::close(out[1]);
  ::close(err[1]);
  ::close(report[1]);
  int execError = 0;
  if (pid > 0) {
    ssize_t got;
    while ((got = ::read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    if (got != sizeof execError) execError = 0;
    if (execError != 0) ::waitpid(pid, nullptr, 0);
  }
  ::close(report[0]);
  if (forkError != 0 || execError != 0) {
    ::close(out[0]);
    ::close(err[0]);
    throw fail(forkError != 0 ? forkError : execError);
  }
  return {pid, out[0], err[0]};
}

struct RunState {
  pid_t pid;
  bool reaped = false;
  bool killed = false;

  // Runs on the app thread, like the reaping, so the group id cannot have
  // been handed to another process in between.
  void stop() {
    if (reaped) return;
    killed = true;
    ::kill(-pid, SIGKILL);
  }
};

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw HostError(describe(errno));
  }
  return status;
}

// Waits for the child's exit without holding a thread: a process descriptor
// becomes readable when the child ends.
Task<int> waitForExit(std::shared_ptr<RunState> state) {
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, state->pid, 0));
  int status = 0;
  try {
    if (pidfd >= 0) {
      asio::posix::stream_descriptor watch(co_await asio::this_coro::executor, pidfd);
      std::error_code ignored;
      co_await watch.async_wait(asio::posix::descriptor_base::wait_read,
                                asio::redirect_error(asio::use_awaitable, ignored));
      status = reap(state->pid);
    } else {
      auto pid = state->pid;
      status = co_await offload([pid] { return reap(pid); });
    }
  } catch (...) {
    state->reaped = true;
    throw;
  }
  state->reaped = true;
  co_return status;
}

}  // namespace

std::string canonicalProgram(const std::string& program) {
  std::error_code error;
  auto path = fs::canonical(program, error);
  if (error) throw HostError(program + ": " + error.message());
  return path.string();
}

void checkToolRoots(const std::string& program, const std::string& canonical,
                    const std::vector<std::string>& roots) {
  for (const auto& root : roots) {
    std::error_code error;
    auto resolved = fs::canonical(root, error);
    if (!error && liesInside(canonical, resolved)) return;
  }
  throw HostError(program + " is not one of the app's tools");
}

Task<RunResult> runProgram(std::string id, std::string canonical, std::vector<std::string> args,
                           Cancels& cancels, LineSink onLine) {
  auto child = startChild(canonical, args);
  auto executor = co_await asio::this_coro::executor;
  auto state = std::make_shared<RunState>(RunState{child.pid});

  auto receiver = cancels.registerJob(id);
  // Fired or dropped alike stops the child.
  receiver.signal().onEnd([executor, state] { asio::post(executor, [state] { state->stop(); }); });

  auto tail = std::make_shared<ErrorTail>();
  auto out = spawn(readLines(asio::posix::stream_descriptor(executor, child.out), onLine, nullptr));
  auto err = spawn(readLines(asio::posix::stream_descriptor(executor, child.err), onLine, tail));

  std::optional<int> status;
  std::exception_ptr waitFailure;
  try {
    status = co_await waitForExit(state);
  } catch (...) {
    waitFailure = std::current_exception();
  }
  // Helpers of the tool may hold the pipes beyond its exit; the answer
  // waits for them.
  co_await out.wait();
  co_await err.wait();
  cancels.unregisterJob(id, receiver);
  if (waitFailure) std::rethrow_exception(waitFailure);

  RunResult result;
  if (WIFEXITED(*status)) result.code = WEXITSTATUS(*status);
  result.stderrText = tail->text();
  result.killed = state->killed;
  co_return result;
}

}  // namespace sondrel
