#include "app_shell/server/bridge_server.h"

#include <httplib.h>
#include <netinet/tcp.h>

#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <chrono>
#include <fstream>
#include <future>

#include "app_shell/server/connection_stream.h"
#include "app_shell/server/event_stream.h"
#include "app_shell/server/request_guard.h"
#include "core/runtime/json_text.h"
#include "host/path_inside.h"

namespace sondrel::server {

// httplib reads and answers requests, but the bridge decides which
// connection gets a thread: accepted sockets go to the gate, and requests
// are served from the connection streams of our own threads.
class GatedHttpServer : public httplib::Server {
 public:
  explicit GatedHttpServer(std::function<void(Connection)> onAccept)
      : onAccept_(std::move(onAccept)) {
    new_task_queue = [] { return new HandOver(); };
  }

  // True when the answer went out; `closed` when the client asked to close.
  bool serveRequest(httplib::Stream& stream, bool last, bool& closed) {
    return process_request(stream, last, closed, {});
  }

 private:
  // Runs each accepted socket's job on the accepting thread: it only hands
  // the socket to the gate.
  struct HandOver : httplib::TaskQueue {
    void enqueue(std::function<void()> job) override { job(); }
    void shutdown() override {}
  };

  bool process_and_close_socket(socket_t sock) override {
    // An answer goes out as a head and a body in two writes; held back for
    // the client's delayed acknowledgement, the body would come 40 ms late.
    int yes = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    onAccept_(Connection{sock, {}, 0});
    return true;
  }

  std::function<void(Connection)> onAccept_;
};

namespace {
constexpr auto kSecretPrefix = R"(/[^/]+)";
// Requests on one kept-alive connection before it is closed.
constexpr int kRequestsPerConnection = 100;
// Commands carry whole track lists; nothing the page sends comes near.
constexpr std::size_t kLargestBody = 64 * 1024 * 1024;
constexpr std::chrono::milliseconds kWriteWait{5000};

// The library's default also shares the port with any other listener
// (SO_REUSEPORT); a second copy of the app must find the port taken.
void exclusivePort(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

// Sent as a provider of known length, which the server leaves uncompressed:
// as a body it would be Brotli-compressed at the slowest setting, seconds for
// the queue of a long download history, and for nothing on the loopback.
void sendJsonText(httplib::Response& res, int status, std::string body) {
  res.status = status;
  auto text = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(text->size(), "application/json",
                           [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(text->data() + offset, length);
                           });
}

void sendJson(httplib::Response& res, int status, const Json& body) {
  sendJsonText(res, status, dumpJson(body));
}

// Serves the file in pieces so that a Range request reads only its part.
// Only while it is still a regular file inside the folder it was handed out
// in: a link put in its place later is not followed out of there.
void serveFile(const app::MediaFile& media, httplib::Response& res) {
  auto resolved = regularFileInside(media.path, media.folder);
  if (!resolved) return sendJson(res, 404, Json{{"error", "file not found"}});
  auto file = std::make_shared<std::ifstream>(*resolved, std::ios::binary | std::ios::ate);
  if (!*file) return sendJson(res, 404, Json{{"error", "file not found"}});
  auto size = static_cast<std::size_t>(file->tellg());
  res.set_header("Accept-Ranges", "bytes");
  res.set_content_provider(size, contentTypeFor(media.path),
                           [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             char buffer[65536];
                             file->clear();
                             file->seekg(static_cast<std::streamoff>(offset));
                             while (length > 0) {
                               auto want = std::min(length, sizeof buffer);
                               file->read(buffer, static_cast<std::streamsize>(want));
                               auto got = static_cast<std::size_t>(file->gcount());
                               if (got == 0 || !sink.write(buffer, got)) return false;
                               length -= got;
                             }
                             return true;
                           });
}
}  // namespace

BridgeServer::BridgeServer(app::AppService& app, AppLoop& loop, BridgeOptions options)
    : app_(app),
      loop_(loop),
      options_(options),
      secret_(app::randomHex(24)),
      streams_(static_cast<std::size_t>(std::max(options.streams, 1))),
      server_(
          std::make_unique<GatedHttpServer>([this](Connection c) { gate_.admit(std::move(c)); })),
      workers_(static_cast<std::size_t>(std::max(options.threads, 2))),
      gate_(secret_, options.gate, [this](Connection connection) {
        asio::post(workers_, [this, connection = std::move(connection)]() mutable {
          serve(std::move(connection));
        });
      }) {
  server_->set_payload_max_length(kLargestBody);
  server_->set_keep_alive_max_count(kRequestsPerConnection);
  routes();
  server_->set_socket_options(exclusivePort);
  if (options_.preferredPort && server_->bind_to_port("127.0.0.1", options_.preferredPort))
    port_ = options_.preferredPort;
  else
    port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot listen on the loopback address");
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listenEnded_ = true;
  });
}

BridgeServer::~BridgeServer() {
  stop();
}

void BridgeServer::stop() {
  if (stopping_.exchange(true)) return;
  // A server stopped before its thread has begun listening would listen on:
  // it is asked again until it has ended.
  while (!listenEnded_) {
    server_->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (thread_.joinable()) thread_.join();
  gate_.stop();
  // Running requests end soon: streams and commands watch `stopping_`, and
  // every read and write has a time limit.
  workers_.join();
}

void BridgeServer::serve(Connection connection) {
  bool closed = false;
  bool last = ++connection.served >= kRequestsPerConnection;
  bool answered = false;
  {
    ConnectionStream stream(connection, std::chrono::steady_clock::now() + options_.body,
                            kWriteWait);
    answered = server_->serveRequest(stream, last, closed);
  }
  if (answered && !closed && !last && !stopping_) {
    gate_.admit(std::move(connection));
  } else {
    closeConnection(connection);
  }
}

std::string BridgeServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + secret_ + "/";
}

app::CommandAnswer BridgeServer::callOnAppLoop(std::string name, Json args) {
  auto promise = std::make_shared<std::promise<app::CommandAnswer>>();
  auto answer = promise->get_future();
  asio::co_spawn(loop_.executor(), app_.commands().call(std::move(name), std::move(args)),
                 [promise](std::exception_ptr error, app::CommandAnswer value) {
                   if (error)
                     value = app::CommandAnswer::failure({{"error", "background task failed"}});
                   promise->set_value(std::move(value));
                 });
  // A stopping app no longer runs commands; let the thread go.
  while (answer.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout)
    if (stopping_) return app::CommandAnswer::failure({{"error", "Sondrel is closing"}});
  return answer.get();
}

void BridgeServer::routes() {
  auto& s = *server_;
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Content-Security-Policy", kContentSecurityPolicy);
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Content-Type-Options", "nosniff");
    GuardedRequest guarded{req.path, req.get_header_value("Host"), std::nullopt};
    if (req.has_header("Origin")) guarded.origin = req.get_header_value("Origin");
    if (allowedRequest(guarded, port_, secret_)) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content("forbidden", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });

  s.Post(std::string(kSecretPrefix) + R"(/ipc/([a-z0-9_]+))",
         [this](const httplib::Request& req, httplib::Response& res) {
           Json args = req.body.empty() ? Json::object() : parseJson(req.body);
           if (args.is_discarded()) return sendJson(res, 400, Json{{"error", "invalid JSON"}});
           auto answer = callOnAppLoop(req.matches[1], std::move(args));
           sendJsonText(res, answer.ok ? 200 : 400, app::answerText(answer));
         });

  s.Get(std::string(kSecretPrefix) + "/events", [this](const httplib::Request& req,
                                                       httplib::Response& res) {
    streamEvents(app_.events(), stopping_, streams_, req.get_header_value("Last-Event-ID"), res);
  });

  s.Get(std::string(kSecretPrefix) + R"(/media/([0-9a-f]+))",
        [this](const httplib::Request& req, httplib::Response& res) {
          auto media = app_.media().fileOf(req.matches[1]);
          if (!media) return sendJson(res, 404, Json{{"error", "unknown media"}});
          serveFile(*media, res);
        });

  s.Get(std::string(kSecretPrefix) + "/.*",
        [this](const httplib::Request& req, httplib::Response& res) {
          auto path = pathAfterSecret(req.path);
          if (path == "/") path = "/index.html";
          const PageAsset* asset = findPageAsset(options_.assets, path);
          if (!asset) return sendJson(res, 404, Json{{"error", "not found"}});
          // Built files carry their content's hash in their names: a reload
          // takes them, and their compiled code, from the browser's cache.
          res.set_header("Cache-Control", path.starts_with("/assets/")
                                              ? "max-age=31536000, immutable"
                                              : "no-cache");
          res.set_header("Vary", "Accept-Encoding");
          if (req.get_header_value("Accept-Encoding").find("br") == std::string::npos)
            return res.set_content(*pageFile(options_.assets, path), contentTypeFor(path));
          // A provider of known length is sent as it is: the server compresses
          // only bodies and chunked answers.
          res.set_header("Content-Encoding", "br");
          res.set_content_provider(
              asset->size, contentTypeFor(path),
              [asset](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(reinterpret_cast<const char*>(asset->data) + offset, length);
              });
        });
}

}  // namespace sondrel::server
