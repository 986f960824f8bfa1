/*
 * Runs an HTTP server on a free loopback port and answers from a table keyed by method and target.
 * The constructor binds, starts the listening thread and returns once the server is running, so a
 * test can register routes and send requests straight away. Each request is recorded, matched to a
 * handler and answered in Impl::serve on a pool thread. One mutex guards the routes and the
 * recorded requests, because tests touch both while requests are being served.
 */
#include "tests/support/fixture_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "core/runtime/json.h"

namespace sondrel::testing {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  return text;
}

std::string routeKey(const std::string& method, const std::string& target) {
  return method + " " + target;
}

}  // namespace

// Looks the name up in lower case because serve() stores the names that way. A missing header and
// an empty one both give an empty string.
std::string FixtureRequest::header(const std::string& name) const {
  auto found = headers.find(lower(name));
  return found == headers.end() ? std::string() : found->second;
}

FixtureResponse FixtureResponse::json(std::string body, int status) {
  FixtureResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

FixtureResponse FixtureResponse::text(std::string body, std::string contentType) {
  FixtureResponse response;
  response.body = std::move(body);
  response.contentType = std::move(contentType);
  return response;
}

FixtureResponse FixtureResponse::redirect(std::string location, int status) {
  FixtureResponse response;
  response.status = status;
  response.contentType = "text/plain";
  response.headers.emplace_back("Location", std::move(location));
  return response;
}

struct FixtureServer::Impl {
  httplib::Server server;
  std::thread thread;
  socket_t listening = INVALID_SOCKET;
  mutable std::mutex mutex;
  std::map<std::string, Handler> routes;
  std::vector<FixtureRequest> recorded;

  void serve(const httplib::Request& raw, httplib::Response& out) {
    FixtureRequest request;
    request.method = raw.method;
    request.path = raw.path;
    // The query is cut from the raw target, so it keeps its encoding: "/search?q=a%20b" gives
    // "q=a%20b".
    auto question = raw.target.find('?');
    if (question != std::string::npos) request.query = raw.target.substr(question + 1);
    // A header sent more than once keeps only the value seen last, since the map holds one value
    // per name.
    for (auto& [name, value] : raw.headers) request.headers[lower(name)] = value;
    request.body = raw.body;
    Handler handler;
    {
      // The lock covers only the recording and the lookup. The handler is copied out and runs
      // unlocked, so a slow one does not hold up other requests and may itself call the server's
      // locking methods.
      std::lock_guard lock(mutex);
      recorded.push_back(request);
      auto withQuery = routes.find(routeKey(raw.method, raw.path + "?" + request.query));
      // Without a query the first key would end in a bare "?", so that match is dropped. "GET
      // /search?q=x" tries "/search?q=x" first, then "/search".
      auto found = request.query.empty() ? routes.end() : withQuery;
      if (found == routes.end()) found = routes.find(routeKey(raw.method, raw.path));
      if (found != routes.end()) handler = found->second;
    }
    FixtureResponse response = handler ? handler(request)
                                       : FixtureResponse::text("no fixture", "text/plain");
    // The status is set here because text() leaves it at 200.
    if (!handler) response.status = 404;
    if (response.delayMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(response.delayMs));
    out.status = response.status;
    for (auto& [name, value] : response.headers) out.set_header(name, value);
    out.set_content(response.body, response.contentType);
  }
};

FixtureServer::FixtureServer() : impl_(std::make_unique<Impl>()) {
  // Enough threads that tests with many requests in flight are not queued.
  impl_->server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // Without it every answer waits out the client's delayed acknowledgement.
  impl_->server.set_tcp_nodelay(true);
  // One request per connection: an idle kept-alive connection would hold up
  // the server's shutdown for seconds.
  impl_->server.set_keep_alive_max_count(1);
  // The same function serves the five registered methods under a pattern matching any path, so
  // unknown paths also reach serve() and are recorded before their 404.
  auto serve = [this](const httplib::Request& request, httplib::Response& response) {
    impl_->serve(request, response);
  };
  impl_->server.Get(".*", serve);
  impl_->server.Post(".*", serve);
  impl_->server.Put(".*", serve);
  impl_->server.Delete(".*", serve);
  impl_->server.Options(".*", serve);
  // Runs while the library creates its socket. Keeping the descriptor is what lets the constructor
  // call listen() again with a longer backlog.
  impl_->server.set_socket_options([impl = impl_.get()](socket_t sock) {
    httplib::default_socket_options(sock);
    impl->listening = sock;
  });
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fixture server cannot bind");
  // The library listens with a backlog of 5; a burst of parallel requests
  // would see its extra connections retried a second later.
  ::listen(impl_->listening, 128);
  // Accepting starts on its own thread, and the constructor then polls until the server reports
  // that it is running. Returning earlier would let a test destroy the server before its loop had
  // begun.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FixtureServer::~FixtureServer() {
  // stop() makes the listening call return; without it join() would wait forever. The thread uses
  // impl_, so it must end before the members go.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string FixtureServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FixtureServer::on(const std::string& method, const std::string& target,
                       FixtureResponse response) {
  handle(method, target, [response](const FixtureRequest&) { return response; });
}

void FixtureServer::onSequence(const std::string& method, const std::string& target,
                               std::vector<FixtureResponse> responses) {
  // An empty list has no last answer to repeat, and size() - 1 would wrap around to a huge index.
  if (responses.empty()) throw std::invalid_argument("no responses");
  // serve() copies the handler for each request, so the position lives behind a shared pointer; a
  // plain captured counter would start again from 0 in every copy.
  auto next = std::make_shared<std::size_t>(0);
  auto shared = std::make_shared<std::vector<FixtureResponse>>(std::move(responses));
  auto mutex = std::make_shared<std::mutex>();
  handle(method, target, [next, shared, mutex](const FixtureRequest&) {
    std::lock_guard lock(*mutex);
    // With two responses the indexes run 0, 1, 1, 1: the counter goes on rising while the index
    // stays at the last entry.
    auto index = std::min(*next, shared->size() - 1);
    ++*next;
    return (*shared)[index];
  });
}

void FixtureServer::handle(const std::string& method, const std::string& target,
                           Handler handler) {
  std::lock_guard lock(impl_->mutex);
  // Registering the same method and target again replaces the earlier handler.
  impl_->routes[routeKey(method, target)] = std::move(handler);
}

std::vector<FixtureRequest> FixtureServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

std::size_t FixtureServer::count(const std::string& method, const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  return std::count_if(impl_->recorded.begin(), impl_->recorded.end(),
                       [&](const FixtureRequest& r) { return r.method == method && r.path == path; });
}

void FixtureServer::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->recorded.clear();
}

void pointHostsAt(const std::string& dataFolder, const std::vector<std::string>& hosts,
                  const FixtureServer& server) {
  // The file is written afresh with just these hosts, so entries from an earlier call do not
  // survive.
  Json overrides = Json::object();
  for (auto& host : hosts) overrides[host] = server.baseUrl();
  std::filesystem::create_directories(dataFolder);
  std::ofstream(dataFolder + "/endpoints.json") << overrides.dump(2);
}

}  // namespace sondrel::testing
