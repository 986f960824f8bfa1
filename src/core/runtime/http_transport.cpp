/*
 * Runs HTTP exchanges on one curl thread while their callers wait as coroutines on the app loop.
 * send queues a command that registers the exchange and starts its first hop; finishHop stores
 * cookies, then starts another hop for a redirect or settles. settle fills the shared Outcome and
 * posts the waiting handler back to its executor. A cancel travels through the same queue, so
 * transfers are touched by the curl thread alone. Redirects are followed here, not by libcurl, so
 * that each hop gets its own endpoint route and cookies by logical URL.
 */
#include "core/runtime/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/runtime/app_loop.h"
#include "core/runtime/connection_failure.h"
#include "core/runtime/endpoints.h"

namespace sondrel::http {

// The key under which asio finds this service in an execution context.
asio::execution_context::id HttpTransport::id;

namespace {

constexpr int kMaxRedirects = 10;
using SteadyClock = std::chrono::steady_clock;

// What the awaiting coroutine reads once it is resumed.
struct Outcome {
  // Written on the curl thread before the resume is posted and read only after it, so it needs no
  // lock. When error is set, the response is empty.
  Response response;
  std::exception_ptr error;
  CancelRegistration registration;
};

// One exchange in flight, owned by the curl thread.
struct Pending {
  std::uint64_t id = 0;
  Exchange request;  // method and body change on some redirects
  Endpoints routes;  // a copy, so the curl thread never reads shared state
  std::shared_ptr<Outcome> outcome;
  // Called on the curl thread; it only posts the handler and never runs the coroutine there.
  std::function<void()> resume;
  // One point in time for the whole exchange, redirects included; empty means no limit.
  std::optional<SteadyClock::time_point> deadline;
  int redirects = 0;
  // Null between hops. Each hop gets a fresh handle, and dropHop releases it.
  CURL* easy = nullptr;
  // libcurl does not copy this list, so it must outlive the transfer that uses it.
  curl_slist* headerList = nullptr;
  Headers headers;
  std::string body;
  // Tells finishHop that onBody stopped the transfer, which libcurl reports only as a write error.
  bool tooLarge = false;
};

// Far more than any page, answer, feed or picture; a service that sends more
// is not read into memory.
constexpr std::size_t kLargestBody = 64 * 1024 * 1024;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  return text;
}

// Strips the line ending too, since libcurl hands over header lines with their CR LF.
std::string trim(std::string_view text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Setting a relative location on a handle that already holds the base resolves it: "c" against the
// path "/a/b" gives "/a/c". Answers nothing when either part cannot be parsed.
std::optional<std::string> resolveLocation(const std::string& base, const std::string& location) {
  CURLU* url = curl_url();
  std::optional<std::string> resolved;
  if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
    char* text = nullptr;
    if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) resolved = text;
    curl_free(text);
  }
  curl_url_cleanup(url);
  return resolved;
}

// Browsers turn a redirected POST (301, 302) or any non-HEAD request (303)
// into a GET without body.
void applyRedirectMethod(long status, Exchange& request) {
  // A 307 or 308 keeps method and body, and so does a PUT answered with 302; a PUT answered with
  // 303 becomes a GET.
  bool toGet = ((status == 301 || status == 302) && request.method == "POST") ||
               (status == 303 && request.method != "GET" && request.method != "HEAD");
  if (!toGet) return;
  request.method = "GET";
  request.body.reset();
  // These headers describe the body that was just dropped, so they must not go out with the GET.
  std::erase_if(request.headers, [](const auto& header) {
    auto name = lower(header.first);
    return name == "content-type" || name == "content-encoding" || name == "content-language" ||
           name == "content-location";
  });
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& pending = *static_cast<Pending*>(user);
  // Checked before appending, so the buffer never grows past the limit, even when the server
  // announces no length.
  if (pending.body.size() + size * count > kLargestBody) {
    pending.tooLarge = true;
    return 0;  // libcurl ends the transfer
  }
  pending.body.append(data, size * count);
  return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& pending = *static_cast<Pending*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response head (after 100 Continue, or an interim answer).
    pending.headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    // Splits at the first colon only, so values that contain colons, such as a Location, stay
    // whole. The blank line that ends a head has no colon and is passed over.
    pending.headers.emplace_back(lower(trim(line.substr(0, colon))), trim(line.substr(colon + 1)));
  }
  return size * count;
}

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// State shared by the app thread and the curl thread. The mutex guards stopping and commands; the
// jar has its own lock.
struct HttpTransport::Impl {
  CURLM* multi = nullptr;
  CookieJar jar;
  std::mutex mutex;
  bool stopping = false;
  std::vector<std::function<void()>> commands;               // run on the curl thread
  std::map<std::uint64_t, std::shared_ptr<Pending>> active;  // curl thread only
  std::uint64_t nextId = 1;                                  // app thread only
  std::thread thread;

  Impl() {
    initCurlOnce();
    multi = curl_multi_init();
    // Started last, because run uses multi at once.
    thread = std::thread([this] { run(); });
  }

  // Needs stop to have run first: the thread must be joined and its easy handles removed before
  // multi goes.
  ~Impl() { curl_multi_cleanup(multi); }

  // May be called twice, by shutdown and by the destructor; the second call finds no thread to
  // join and nothing left to clear.
  void stop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    // Ends a poll in progress, so the join does not wait out its one-second limit.
    curl_multi_wakeup(multi);
    if (thread.joinable()) thread.join();
    // Dropping the waiting handlers lets their coroutines unwind with the loop.
    commands.clear();
    active.clear();
  }

  // Callable from any thread. Once stopping is set the command is dropped without being run.
  void post(std::function<void()> command) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      commands.push_back(std::move(command));
    }
    curl_multi_wakeup(multi);
  }

  void run() {
    for (;;) {
      std::vector<std::function<void()>> batch;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        // Taking the whole batch out lets commands run without the mutex, so callers of post are
        // not held up by them.
        batch.swap(commands);
      }
      for (auto& command : batch) command();
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        // The result is passed by value because the message is no longer valid once finishHop
        // removes the handle.
        if (message->msg == CURLMSG_DONE) finishHop(message->easy_handle, message->data.result);
      }
      // A wakeup sent before this call makes it return at once, so a command posted since the swap
      // does not wait for the timeout.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Releases unfinished transfers while multi still exists. Their handlers are not resumed; stop
    // drops them after the join.
    for (auto& [id, pending] : active) dropHop(*pending);
  }

  void dropHop(Pending& pending) {
    if (pending.easy) {
      // The handle must leave multi before it is cleaned up, and the header list is freed only
      // after both.
      curl_multi_remove_handle(multi, pending.easy);
      curl_easy_cleanup(pending.easy);
      pending.easy = nullptr;
    }
    curl_slist_free_all(pending.headerList);
    pending.headerList = nullptr;
  }

  void settle(std::uint64_t id, std::exception_ptr error, Response response = {}) {
    auto found = active.find(id);
    // The first outcome wins: a cancel that arrives after the answer, or for an exchange that has
    // already failed, finds no entry and does nothing.
    if (found == active.end()) return;
    // Keeps the exchange alive after its map entry is erased, since the rest of this method still
    // uses it.
    auto pending = found->second;
    active.erase(found);
    dropHop(*pending);
    pending->outcome->error = error;
    pending->outcome->response = std::move(response);
    auto resume = std::move(pending->resume);
    // Must come last, because the app thread may read the outcome as soon as this has posted.
    resume();
  }

  void startHop(Pending& pending) {
    std::int64_t remainingMs = 0;
    if (pending.deadline) {
      using namespace std::chrono;
      // Each hop gets only what is left: with a 20000 ms limit and 15000 ms spent on the first
      // hop, a redirect has 5000 ms.
      remainingMs = duration_cast<milliseconds>(*pending.deadline - SteadyClock::now()).count();
      if (remainingMs <= 0) return settle(pending.id, std::make_exception_ptr(TimeoutError()));
    }
    auto& request = pending.request;
    CURL* easy = curl_easy_init();
    pending.easy = easy;
    pending.headers.clear();
    pending.body.clear();
    pending.tooLarge = false;

    auto target = pending.routes.route(request.url);
    curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Lets finishHop get from the bare easy handle back to its exchange.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &pending);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &pending);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &pending);
    if (remainingMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(remainingMs));

    if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET" || request.body) {
      // Setting POSTFIELDS makes libcurl send a POST, so another method, including a GET with a
      // body, has to be named explicitly.
      if (request.method != "POST") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      }
      const std::string& body = request.body ? *request.body : std::string();
      // An explicit size lets bodies contain zero bytes.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      // libcurl keeps this pointer without copying, so the body must stay unchanged in pending
      // until the hop is dropped.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body ? request.body->data() : "");
    }
    pending.headerList = headerList(pending);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, pending.headerList);
    curl_multi_add_handle(multi, easy);
  }

  curl_slist* headerList(const Pending& pending) {
    const auto& request = pending.request;
    curl_slist* list = nullptr;
    // Looked up by the logical URL and not the routed target, and anew for each hop, so cookies
    // set by a redirect are already included.
    auto cookies = jar.headerFor(request.url);
    bool hasContentType = false;
    for (auto& [name, value] : request.headers) {
      auto key = lower(name);
      if (key == "content-type") hasContentType = true;
      if (key == "cookie" && cookies) {
        // The caller's cookies go first in one merged header: "a=1" with "b=2" from the jar
        // becomes "a=1; b=2". When the jar has none, the caller's header is sent as it is.
        cookies = value + "; " + *cookies;
        continue;
      }
      // An empty value (the default Origin among them) means: send none.
      if (value.empty()) continue;
      list = curl_slist_append(list, (name + ": " + value).c_str());
    }
    if (cookies) list = curl_slist_append(list, ("Cookie: " + *cookies).c_str());
    if (request.body && !hasContentType) {
      list = curl_slist_append(list, "Content-Type: text/plain;charset=UTF-8");
    }
    // No 100-continue round trip before large bodies.
    return curl_slist_append(list, "Expect:");
  }

  void finishHop(CURL* easy, CURLcode result) {
    Pending* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    auto found = active.find(raw->id);
    if (found == active.end()) return;
    auto& pending = *found->second;
    long status = 0;
    // The status has to be read before dropHop destroys the handle.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    dropHop(pending);
    if (result == CURLE_OPERATION_TIMEDOUT) {
      return settle(pending.id, std::make_exception_ptr(TimeoutError()));
    }
    // Comes before the general failure check, which would otherwise report the write error instead
    // of the size limit.
    if (pending.tooLarge) {
      return settle(pending.id, std::make_exception_ptr(TransportError(
                                    "The answer of " + hostWithPort(pending.request.url) +
                                    " is larger than 64 MB.")));
    }
    if (result != CURLE_OK) {
      return settle(
          pending.id,
          std::make_exception_ptr(TransportError(connectionFailure(result, pending.request.url))));
    }
    // Done before the redirect check, so that cookies set by a redirecting answer are stored and
    // go out with the next hop.
    for (auto& [name, value] : pending.headers) {
      if (name == "set-cookie") jar.store(pending.request.url, value);
    }
    if (isRedirect(status)) {
      auto location = std::find_if(pending.headers.begin(), pending.headers.end(),
                                   [](const auto& header) { return header.first == "location"; });
      // A redirect status without a Location is answered like any other response.
      if (location != pending.headers.end()) return redirect(pending, status, location->second);
    }
    Response response{static_cast<int>(status), std::move(pending.headers), pending.request.url,
                      std::move(pending.body)};
    settle(pending.id, nullptr, std::move(response));
  }

  void redirect(Pending& pending, long status, const std::string& location) {
    // Ten redirects are followed; the eleventh fails.
    if (++pending.redirects > kMaxRedirects) {
      return settle(pending.id, std::make_exception_ptr(TransportError("Too many redirects.")));
    }
    auto next = resolveLocation(pending.request.url, location);
    auto scheme = next ? splitUrl(*next).scheme : std::string();
    if (scheme != "http" && scheme != "https") {
      return settle(pending.id, std::make_exception_ptr(
                                    TransportError("Cannot follow a redirect to " + location)));
    }
    // The location argument refers into pending.headers, which startHop clears, so it must not be
    // read after that call.
    pending.request.url = *next;
    applyRedirectMethod(status, pending.request);
    startHop(pending);
  }
};

HttpTransport::HttpTransport(asio::execution_context& context)
    : asio::execution_context::service(context), impl_(std::make_unique<Impl>()) {}

HttpTransport::~HttpTransport() {
  impl_->stop();
}

// asio calls this while the context is being destroyed, so the curl thread has ended before the
// remaining handlers are dropped.
void HttpTransport::shutdown() {
  impl_->stop();
}

HttpTransport& HttpTransport::current() {
  return of(AppLoop::current());
}

// Creates the transport, and with it the curl thread, on the first call for a loop; later calls
// answer the same one.
HttpTransport& HttpTransport::of(AppLoop& loop) {
  return asio::use_service<HttpTransport>(loop.context());
}

CookieJar& HttpTransport::cookies() {
  return impl_->jar;
}

Task<Response> HttpTransport::send(Exchange exchange) {
  // A signal that has already fired throws here, before anything is queued.
  exchange.signal.throwIfFired();
  auto pending = std::make_shared<Pending>();
  pending->id = impl_->nextId++;
  pending->routes = Endpoints::global();
  pending->outcome = std::make_shared<Outcome>();
  if (exchange.timeoutMs > 0) {
    pending->deadline = SteadyClock::now() + std::chrono::milliseconds(exchange.timeoutMs);
  }
  pending->request = std::move(exchange);
  // Taken now because pending is moved into the initiation below, while the outcome is read after
  // the wait.
  auto outcome = pending->outcome;
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(
      [](auto handler, Impl* impl, std::shared_ptr<Pending> pending) {
        // std::function needs a copyable callable and the handler can only be moved, so it is held
        // through a shared pointer.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        pending->resume = [shared] {
          auto executor = asio::get_associated_executor(*shared);
          asio::post(executor, [shared] { (*shared)(); });
        };
        auto id = pending->id;
        auto signal = pending->request.signal;
        auto outcome = pending->outcome;
        // Queued before the cancel callback is registered, so even a signal that fires at once has
        // its settle command run after the exchange is in active.
        impl->post([impl, pending] {
          impl->active.emplace(pending->id, pending);
          impl->startHop(*pending);
        });
        outcome->registration = signal.onCancel([impl, id] {
          impl->post([impl, id] { impl->settle(id, std::make_exception_ptr(Cancelled())); });
        });
      },
      asio::use_awaitable, impl_.get(), std::move(pending));
  outcome->registration.detach();
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(outcome->response);
}

}  // namespace sondrel::http
