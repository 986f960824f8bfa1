#include "host/tool_runner.h"

#include <array>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/windows/object_handle.hpp>
#include <asio/windows/stream_handle.hpp>
#include <atomic>
#include <memory>
#include <optional>

#include "core/runtime/future.h"
#include "host/output_lines.h"
#include "host/pipe_lines.h"
#include "host/windows/owned_handle.h"
#include "host/windows/wide_text.h"

namespace sondrel {

namespace {

using windows::OwnedHandle;

HostError startFailure(const std::string& program, DWORD error) {
  return HostError("could not start " + program + ": " + windows::systemMessage(error));
}

// The opened file's final path, without the "\\?\" prefix the system adds.
std::optional<std::wstring> finalPath(const std::wstring& path, DWORD& error) {
  // Backup semantics opens folders too.
  OwnedHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    error = GetLastError();
    return std::nullopt;
  }
  std::wstring resolved(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(file.get(), resolved.data(),
                                             static_cast<DWORD>(resolved.size()), 0);
    if (length == 0) {
      error = GetLastError();
      return std::nullopt;
    }
    if (length < resolved.size()) {
      resolved.resize(length);
      break;
    }
    resolved.resize(length + 1);
  }
  if (resolved.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + resolved.substr(8);
  if (resolved.rfind(L"\\\\?\\", 0) == 0) return resolved.substr(4);
  return resolved;
}

// Inside means equal to the root or below it, so that "C:\tools-old" is not
// inside "C:\tools". Both come from finalPath and so share one spelling.
bool inside(const std::wstring& path, std::wstring root) {
  while (!root.empty() && root.back() == L'\\') root.pop_back();
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == L'\\';
}

// One argument as the C runtime's command-line parser reads it back.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring commandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line;
  appendQuoted(line, windows::widen(program));
  for (const auto& arg : args) {
    line += L' ';
    appendQuoted(line, windows::widen(arg));
  }
  return line;
}

// A pipe whose reading end is overlapped, so that Asio can wait on it; the
// writing end is inheritable for the child.
struct Pipe {
  OwnedHandle read;
  OwnedHandle write;
};

Pipe makePipe() {
  static std::atomic<unsigned> counter{0};
  auto name = L"\\\\.\\pipe\\sondrel-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(counter++);
  Pipe pipe;
  pipe.read.reset(CreateNamedPipeW(name.c_str(),
                                   PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED |
                                       FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                   65536, 65536, 0, nullptr));
  if (!pipe.read) return pipe;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  pipe.write.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  return pipe;
}

struct Child {
  OwnedHandle process;
  OwnedHandle job;
  OwnedHandle out;
  OwnedHandle err;
};

// Starts the program suspended inside a job of its own, then lets it run: a
// child can only start helpers once it is in the job, and the job ends them
// all when it is stopped or when this process goes away.
Child startChild(const std::string& program, const std::vector<std::string>& args) {
  auto out = makePipe();
  if (!out.read || !out.write) throw startFailure(program, GetLastError());
  auto err = makePipe();
  if (!err.read || !err.write) throw startFailure(program, GetLastError());
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!input) throw startFailure(program, GetLastError());

  OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job) throw startFailure(program, GetLastError());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits))
    throw startFailure(program, GetLastError());

  // Only these three handles reach the child, so that runs started at the
  // same time never hold each other's pipes open.
  std::array<HANDLE, 3> inherited{input.get(), out.write.get(), err.write.get()};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size))
    throw startFailure(program, GetLastError());
  struct ListEnd {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~ListEnd() { DeleteProcThreadAttributeList(list); }
  } listEnd{attributes};
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                 sizeof(HANDLE) * inherited.size(), nullptr, nullptr))
    throw startFailure(program, GetLastError());

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = out.write.get();
  startup.StartupInfo.hStdError = err.write.get();
  startup.lpAttributeList = attributes;

  auto application = windows::widen(program);
  auto line = commandLine(program, args);
  PROCESS_INFORMATION started{};
  DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT |
                EXTENDED_STARTUPINFO_PRESENT;
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      nullptr, &startup.StartupInfo, &started))
    throw startFailure(program, GetLastError());
  OwnedHandle process(started.hProcess);
  OwnedHandle thread(started.hThread);
  if (!AssignProcessToJobObject(job.get(), process.get())) {
    auto error = GetLastError();
    TerminateProcess(process.get(), 1);
    throw startFailure(program, error);
  }
  ResumeThread(thread.get());
  return {std::move(process), std::move(job), std::move(out.read), std::move(err.read)};
}

struct RunState {
  OwnedHandle job;
  bool exited = false;
  bool killed = false;

  // On the app thread. After the child's own exit this only ends helpers
  // that still hold its pipes.
  void stop() {
    if (!exited) killed = true;
    // A stopped child exits with 1.
    TerminateJobObject(job.get(), 1);
  }
};

}  // namespace

std::string canonicalProgram(const std::string& program) {
  DWORD error = 0;
  auto path = finalPath(windows::longPath(program), error);
  if (!path) throw HostError(program + ": " + windows::systemMessage(error));
  return windows::narrow(*path);
}

void checkToolRoots(const std::string& program, const std::string& canonical,
                    const std::vector<std::string>& roots) {
  auto path = windows::widen(canonical);
  for (const auto& root : roots) {
    DWORD ignored = 0;
    auto resolved = finalPath(windows::longPath(root), ignored);
    if (resolved && inside(path, *resolved)) return;
  }
  throw HostError(program + " is not one of the app's tools");
}

Task<RunResult> runProgram(std::string id, std::string canonical, std::vector<std::string> args,
                           Cancels& cancels, LineSink onLine) {
  auto child = startChild(canonical, args);
  auto executor = co_await asio::this_coro::executor;
  // The state owns the job: closing it ends whatever the run left behind.
  auto state = std::make_shared<RunState>();
  state->job = std::move(child.job);

  auto receiver = cancels.registerJob(id);
  // Fired or dropped alike stops the child.
  receiver.signal().onEnd([executor, state] { asio::post(executor, [state] { state->stop(); }); });

  auto tail = std::make_shared<ErrorTail>();
  auto out = spawn(readLines(asio::windows::stream_handle(executor, child.out.release()), onLine,
                             nullptr));
  auto err = spawn(readLines(asio::windows::stream_handle(executor, child.err.release()), onLine,
                             tail));

  asio::windows::object_handle exit(executor, child.process.release());
  std::error_code waitError;
  co_await exit.async_wait(asio::redirect_error(asio::use_awaitable, waitError));
  state->exited = true;
  // Helpers of the tool may hold the pipes beyond its exit; the answer
  // waits for them.
  co_await out.wait();
  co_await err.wait();
  cancels.unregisterJob(id, receiver);
  if (waitError) throw HostError(waitError.message());

  RunResult result;
  DWORD code = 0;
  if (GetExitCodeProcess(exit.native_handle(), &code)) result.code = static_cast<int>(code);
  result.stderrText = tail->text();
  result.killed = state->killed;
  co_return result;
}

}  // namespace sondrel
