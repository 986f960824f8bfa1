/*
 * Tests the local HTTP bridge between the page and the app: who is let in, how page files,
 * commands, events and media are answered, and how slow or numerous clients are kept from blocking
 * others. Each test gets a running bridge whose command handlers run on an app loop in a second
 * thread, while the test thread plays the browser. Ordinary requests go through httplib clients;
 * `RawClient` sends incomplete ones that such a client would not. URLs begin with the bridge's
 * secret, so they are built from the bridge that is currently running.
 */
#include "app_shell/server/bridge_server.h"

#include <arpa/inet.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "app_shell/server/request_guard.h"
#include "host/system_host.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_host.h"

namespace sondrel::server {
namespace {

using testing::TempFolder;

// Owns the path and bytes that a `PageAsset` only points to, so it must stay in place and
// unchanged as long as the table is used.
struct OwnedAsset {
  std::string path;
  std::vector<unsigned char> bytes;
};

OwnedAsset compressed(std::string path, const std::string& text) {
  // Sized for the worst case, as the encoder needs the whole output to fit.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
  // Holds the buffer's capacity going in and the compressed length coming out, to which the buffer
  // is then cut.
  size_t size = out.size();
  BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return {std::move(path), std::move(out)};
}

// A client that talks to the bridge byte by byte, as a hostile one would.
class RawClient {
 public:
  explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Ends each silent `recv` after 5 seconds, so a server that keeps the connection open cannot
    // hang the test.
    timeval wait{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // A failed connection is remembered and not thrown, so that a test can assert on it.
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { close(fd_); }
  // A copy would close the same descriptor a second time.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& text) {
    // The server may already have closed the connection. MSG_NOSIGNAL turns that into a failed
    // send, where SIGPIPE would otherwise end the whole test process. A partial send also counts
    // as failure.
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
  }
  // Everything until the server closes; nothing more when it has not
  // closed within 5 seconds of silence.
  std::string readToEnd(bool* closed) {
    std::string seen;
    char buffer[4096];
    while (true) {
      ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      // Zero is an orderly close and ECONNRESET an abrupt one; both count as closed. A receive
      // timeout also lands here but leaves `closed` false.
      if (got <= 0) {
        *closed = got == 0 || errno == ECONNRESET;
        return seen;
      }
      seen.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

const std::string kIndex = "<!doctype html><title>Sondrel</title>";
// Long enough that compressing it again would give other bytes.
const std::string kScript = [] {
  std::string script;
  for (int i = 0; i < 300; ++i) script += "console.log('page line " + std::to_string(i) + "');\n";
  return script;
}();

// The bridge over a real host, with the app loop on its own thread.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    // `owned` is filled completely before the table takes pointers into it, since a later
    // reallocation could leave them dangling.
    owned = {compressed("/index.html", kIndex), compressed("/assets/main-1a2b.js", kScript)};
    for (const auto& asset : owned)
      table.push_back({asset.path.c_str(), asset.bytes.data(), asset.bytes.size()});
    // Commands are registered before the bridge and the loop thread exist, so nothing reads the
    // registry meanwhile. This one reports whether its handler runs on the app thread.
    app.commands().add(app::CommandDecl{"where", {}, "boolean", {}},
                       [this](Json) -> Task<Json> { co_return loop.onAppThread(); });
    // Text from outside may hold bytes that are not UTF-8.
    app.commands().add(app::CommandDecl{"latin1", {}, "string", {}},
                       [](Json) -> Task<Json> { co_return "caf\xe9"; });
    app.commands().add(app::CommandDecl{"long", {}, "string", {}},
                       [](Json) -> Task<Json> { co_return std::string(1 << 20, 'x'); });
    bridge =
        std::make_unique<BridgeServer>(app, loop, BridgeOptions{.assets = table, .threads = 8});
    // Started last, when everything the loop may touch has been built.
    loopThread = std::thread([this] { loop.runForever(); });
  }
  ~BridgeTest() override {
    // The bridge stops first, while the loop can still finish commands that its requests wait for.
    // The thread is joined because destroying a joinable `std::thread` ends the process.
    bridge->stop();
    loop.stop();
    loopThread.join();
  }
  // Swaps in a bridge with other limits while the loop keeps running. The page table is filled in
  // here, so callers pass only what they change. Paths and host headers built before the call
  // belong to the old bridge.
  void restart(BridgeOptions options) {
    bridge->stop();
    options.assets = table;
    bridge = std::make_unique<BridgeServer>(app, loop, options);
  }

  std::string prefix() const { return "/" + bridge->secret(); }
  std::string hostHeader() const { return "127.0.0.1:" + std::to_string(bridge->port()); }
  // A new client, and so a new connection, for each call. The read timeout turns a hanging answer
  // into a failed request after 5 seconds.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", bridge->port());
    c.set_read_timeout(5, 0);
    return c;
  }
  // Gives back the parsed answer. Without any answer it is the string "no answer" and `status`
  // keeps its old value, so a comparison fails with a readable text. A body that is not JSON does
  // not throw.
  Json post(const std::string& command, const std::string& body, int* status = nullptr) {
    auto res = client().Post(prefix() + "/ipc/" + command, body, "application/json");
    if (!res) return "no answer";
    if (status) *status = res->status;
    return Json::parse(res->body, nullptr, false);
  }

  // Members are destroyed in reverse order, so the bridge goes before the table, the app and the
  // loop that it uses.
  TempFolder data;
  AppLoop loop;
  testing::TestHost host{data.path()};
  app::Core core{host};
  app::AppService app{core, nullptr};
  std::vector<OwnedAsset> owned;
  std::vector<PageAsset> table;
  std::unique_ptr<BridgeServer> bridge;
  std::thread loopThread;
};

TEST_F(BridgeTest, RefusesRequestsWithoutTheSecretOrFromForeignHostsAndOrigins) {
  const std::string ok = prefix() + "/";
  // A loopback address with a port other than the bridge's, which must not pass as the bridge's
  // own host.
  const std::string otherPort = "127.0.0.1:" + std::to_string(bridge->port() + 1);
  struct Case {
    const char* what;
    std::string path;
    std::string host;
    std::optional<std::string> origin;
    int status;
  } cases[] = {
      {"the page", ok, hostHeader(), std::nullopt, 200},
      {"same origin", ok, hostHeader(), "http://" + hostHeader(), 200},
      {"localhost name", ok, "localhost:" + std::to_string(bridge->port()), std::nullopt, 200},
      {"no secret", "/", hostHeader(), std::nullopt, 403},
      {"no secret, a file", "/index.html", hostHeader(), std::nullopt, 403},
      {"no secret, a command", "/ipc/dirs", hostHeader(), std::nullopt, 403},
      {"secret without slash", prefix(), hostHeader(), std::nullopt, 403},
      {"wrong secret", "/" + std::string(bridge->secret().size(), 'a') + "/", hostHeader(),
       std::nullopt, 403},
      {"secret prefix only", prefix().substr(0, 10) + "/", hostHeader(), std::nullopt, 403},
      {"foreign host", ok, "evil.example", std::nullopt, 403},
      {"foreign host with our port", ok, "evil.example:" + std::to_string(bridge->port()),
       std::nullopt, 403},
      {"loopback, other port", ok, otherPort, std::nullopt, 403},
      {"foreign origin", ok, hostHeader(), "http://evil.example", 403},
      {"opaque origin", ok, hostHeader(), "null", 403},
      {"https origin", ok, hostHeader(), "https://" + hostHeader(), 403},
  };
  // To pass, a request needs the whole secret followed by a slash, a loopback Host with the
  // bridge's port, and either no Origin or one equal to the http address. Each 403 row breaks one
  // of these.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    httplib::Headers headers{{"Host", c.host}};
    if (c.origin) headers.emplace("Origin", *c.origin);
    auto get = client().Get(c.path, headers);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, c.status);
    // Checked for every row, so refusals carry the policy too.
    EXPECT_EQ(get->get_header_value("Content-Security-Policy"), kContentSecurityPolicy);
    if (c.status == 403) {
      // Whatever is refused as a page must be refused as a command as well. The appended text does
      // not repair a path: "/" becomes "/ipc/dirs", still without the secret.
      auto command = client().Post(c.path + "ipc/dirs", headers, "{}", "application/json");
      ASSERT_TRUE(command);
      EXPECT_EQ(command->status, 403);
    }
  }
}

TEST_F(BridgeTest, ServesThePageFilesDecompressed) {
  // The bare slash stands for "/index.html" in the table. This client decompresses on its own, so
  // the body compares with the original text whichever form was sent.
  auto root = client().Get(prefix() + "/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->body, kIndex);
  EXPECT_EQ(root->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(root->get_header_value("Content-Security-Policy").find("connect-src 'self'"),
            std::string::npos);

  auto script = client().Get(prefix() + "/assets/main-1a2b.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, kScript);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");

  EXPECT_EQ(client().Get(prefix() + "/assets/other.js")->status, 404);
}

// Built files are named by their content, so a cached copy is never stale;
// the page's entry keeps its name across builds and is asked for anew.
TEST_F(BridgeTest, LetsTheBrowserKeepOnlyTheFilesNamedByTheirContent) {
  EXPECT_EQ(client().Get(prefix() + "/")->get_header_value("Cache-Control"), "no-cache");
  EXPECT_EQ(client().Get(prefix() + "/assets/main-1a2b.js")->get_header_value("Cache-Control"),
            "max-age=31536000, immutable");
}

// The page's files are stored compressed; a browser that takes Brotli gets
// the stored bytes as they are, not compressed again on every start.
TEST_F(BridgeTest, SendsTheStoredCompressedBytesToBrowsersThatTakeThem) {
  auto raw = client();
  // Leaves the body as it came over the wire; otherwise the client would unpack it and hide which
  // form was sent.
  raw.set_decompress(false);
  // Index 1 is the script, in the order the fixture's constructor stored the files.
  const auto& stored = owned[1].bytes;
  auto brotli = raw.Get(prefix() + "/assets/main-1a2b.js", {{"Accept-Encoding", "gzip, br"}});
  ASSERT_TRUE(brotli);
  EXPECT_EQ(brotli->get_header_value("Content-Encoding"), "br");
  EXPECT_EQ(brotli->body, std::string(stored.begin(), stored.end()));
  EXPECT_EQ(brotli->get_header_value("Content-Type"), "text/javascript; charset=utf-8");

  // A client that takes no compression gets the unpacked text. A missing header reads as an empty
  // string, which is what the next check relies on.
  auto plain = raw.Get(prefix() + "/assets/main-1a2b.js", {{"Accept-Encoding", "identity"}});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
  EXPECT_EQ(plain->body, kScript);
}

// Compressing a large answer at the library's setting takes seconds; on the
// loopback it gains nothing.
TEST_F(BridgeTest, AnswersCommandsUncompressedEvenToClientsThatTakeBrotli) {
  auto raw = client();
  raw.set_decompress(false);
  auto answer =
      raw.Post(prefix() + "/ipc/long", {{"Accept-Encoding", "gzip, br"}}, "{}", "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Encoding"), "");
  EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
  // The answer is the string as JSON, so its 1048576 characters come with two quotes around them.
  EXPECT_EQ(answer->body, Json(std::string(1 << 20, 'x')).dump());
}

TEST_F(BridgeTest, RunsCommandsOnTheAppThreadAndAnswersFailuresAsErrors) {
  int status = 0;
  // The handler's `true` means that it ran on the app thread, although the request came in on one
  // of the bridge's own.
  EXPECT_EQ(post("where", "{}", &status), true);
  EXPECT_EQ(status, 200);
  // An empty body is accepted for a command without arguments, while broken JSON is refused
  // further down.
  EXPECT_EQ(post("app_version", "", &status), "0.2.1");

  EXPECT_EQ(post("open_url", R"({"url":"https://example.com"})", &status),
            (Json{{"error", "open_url needs the desktop app"}, {"code", "desktop_only"}}));
  EXPECT_EQ(status, 400);
  EXPECT_EQ(post("app_version", "{not json", &status), (Json{{"error", "invalid JSON"}}));
  EXPECT_EQ(status, 400);
  EXPECT_EQ(post("nothing_here", "{}", &status), (Json{{"error", "unknown command nothing_here"}}));
  EXPECT_EQ(client().Get(prefix() + "/ipc/app_version")->status, 404);  // commands are POST only
  // The lone byte is not valid UTF-8 and would make the answer invalid JSON, so it arrives as the
  // replacement character U+FFFD.
  EXPECT_EQ(post("latin1", "{}", &status), "caf\uFFFD");
  EXPECT_EQ(status, 200);
  // Deep nesting must be refused like any other bad input and not exhaust the stack.
  EXPECT_EQ(post("app_version", std::string(100000, '['), &status),
            (Json{{"error", "invalid JSON"}}));
}

// Reads the event stream until `enough` says stop.
std::string readEvents(int port, const std::string& path, httplib::Headers headers,
                       const std::function<bool(const std::string&)>& enough) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(5, 0);
  std::string seen;
  c.Get(path, headers, [&](const char* data, size_t size) {
    seen.append(data, size);
    // Returning false aborts the request, which is how a reader leaves an endless stream. `enough`
    // is asked only when data arrives, so a test that wants to stop a silent stream has to publish
    // something.
    return !enough(seen);
  });
  return seen;
}

TEST_F(BridgeTest, StreamsEventsAndResumesAfterTheLastSeenOne) {
  // Published before anyone listens, these events get the ids 1 to 3. A client that last saw 1 is
  // sent 2 and 3 from the backlog.
  for (int v = 1; v <= 3; ++v) app.events().publish("settings", Json{{"version", v}});
  auto resumed =
      readEvents(bridge->port(), prefix() + "/events", {{"Last-Event-ID", "1"}},
                 [](const std::string& s) { return s.find("id: 3") != std::string::npos; });
  EXPECT_EQ(resumed,
            "retry: 1000\n\n"
            "id: 2\nevent: settings\ndata: {\"version\":2}\n\n"
            "id: 3\nevent: settings\ndata: {\"version\":3}\n\n");

  // A fresh stream starts from now on.
  std::thread later([this] {
    // Gives the stream time to open. An event published earlier would count as past, and the
    // reader would wait for it in vain until its timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    app.events().publish("notice", Json{{"message", "hi"}});
  });
  auto fresh = readEvents(bridge->port(), prefix() + "/events", {},
                          [](const std::string& s) { return s.find("hi") != std::string::npos; });
  later.join();
  // The three earlier events are absent, while the ids go on counting from them.
  EXPECT_EQ(fresh, "retry: 1000\n\nid: 4\nevent: notice\ndata: {\"message\":\"hi\"}\n\n");
}

TEST_F(BridgeTest, TellsAStreamToResyncWhenItsMissedEventsAreGone) {
  // More events than the backlog keeps: ids 53 to 2100 are left, which is 2048 of them. Since 2 to
  // 52 are gone, the stream first says "resync" and then goes on with 53.
  for (int v = 1; v <= 2100; ++v) app.events().publish("queue", Json{{"version", v}});
  auto resumed =
      readEvents(bridge->port(), prefix() + "/events", {{"Last-Event-ID", "1"}},
                 [](const std::string& s) { return s.find("id: 2100") != std::string::npos; });
  // `rfind` with position 0 tests only the beginning of the text, so the thousands of events
  // behind it do not matter.
  EXPECT_EQ(resumed.rfind("retry: 1000\n\nevent: resync\ndata: {}\n\nid: 53\n", 0), 0u)
      << resumed.substr(0, 80);
}

TEST_F(BridgeTest, OpenEventStreamsDoNotStarveCommands) {
  std::vector<std::thread> streams;
  std::atomic<bool> done{false};
  // Six streams against the 8 threads the fixture gives the bridge.
  for (int i = 0; i < 6; ++i)
    streams.emplace_back([this, &done] {
      readEvents(bridge->port(), prefix() + "/events", {},
                 [&](const std::string&) { return done.load(); });
    });
  // Time for the streams to open, so that the command really competes with them.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(post("app_version", "{}"), "0.2.1");
  // Set before the event goes out: each reader looks at the flag when the event arrives, and would
  // read on if it were still false.
  done = true;
  app.events().publish("notice", Json{{"message", "bye"}});
  for (auto& s : streams) s.join();
}

TEST_F(BridgeTest, SlowClientsWithoutTheSecretHoldNoRequestThread) {
  // Far more connections than threads, each sending a byte now and then and
  // never a whole line.
  std::atomic<bool> done{false};
  std::vector<std::unique_ptr<RawClient>> slow;
  // 40 connections against 8 threads. The assertion comes before the dripping thread starts,
  // because leaving the test with that thread unjoined would end the process.
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<RawClient>(bridge->port()));
    ASSERT_TRUE(slow.back()->connected());
  }
  std::thread dripping([&] {
    // The round limit ends the dripping after about 10 seconds even if `done` is never set.
    for (int round = 0; !done && round < 100; ++round) {
      for (auto& client : slow) client->send("G");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // A few rounds of bytes, so that the slow clients are busy when the real requests arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(post("app_version", "{}"), "0.2.1");
  auto page = client().Get(prefix() + "/");
  EXPECT_TRUE(page && page->body == kIndex);
  done = true;
  dripping.join();
}

TEST_F(BridgeTest, AFirstLineWithoutTheSecretIsRefusedBeforeAnyHeader) {
  for (std::string line :
       {std::string("GET / HTTP/1.1\r\n"), std::string("POST /ipc/dirs HTTP/1.1\r\n"),
        "GET /" + std::string(bridge->secret().size(), 'a') + "/ HTTP/1.1\r\n"}) {
    SCOPED_TRACE(line);
    RawClient raw(bridge->port());
    // No header and no empty line follow, so the refusal can rest only on the request line.
    raw.send(line);  // and nothing more
    bool closed = false;
    std::string answer = raw.readToEnd(&closed);
    EXPECT_EQ(answer.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find(kContentSecurityPolicy), std::string::npos);
    EXPECT_TRUE(closed);
  }
}

TEST_F(BridgeTest, AHeadOrBodyThatTakesTooLongIsCutOff) {
  using std::chrono::milliseconds;
  // Limits of 300 ms keep each case far below the 5 seconds after which `RawClient` gives up and
  // reports the connection as still open.
  restart({.threads = 4,
           .gate = {.head = milliseconds(300), .idle = milliseconds(300)},
           .body = milliseconds(300)});
  // Built after the restart, because it contains the secret and port of the new bridge. It lacks
  // the empty line that would end the head.
  const std::string head = "POST " + prefix() +
                           "/ipc/app_version HTTP/1.1\r\nHost: " + hostHeader() +
                           "\r\nContent-Type: application/json\r\n";
  struct Case {
    const char* what;
    std::string sent;
  } cases[] = {
      {"nothing at all", ""},
      {"part of the head", head},
      {"part of the body", head + "Content-Length: 100\r\n\r\n{\"a\":"},
  };
  // The last row announces 100 bytes and sends 5, so the head is complete and the limit on the
  // body has to end it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient raw(bridge->port());
    raw.send(c.sent);
    bool closed = false;
    std::string answer = raw.readToEnd(&closed);
    EXPECT_TRUE(closed) << answer;
    // The version would be in the answer had the command run on the incomplete request.
    EXPECT_EQ(answer.find("0.2.1"), std::string::npos);
  }
  // A whole request on a kept-alive connection still gets its answer.
  RawClient raw(bridge->port());
  raw.send(head + "Content-Length: 2\r\n\r\n{}");
  bool closed = false;
  // Returns only once the server closes the connection, which happens when the idle limit runs out
  // after the answer.
  std::string answer = raw.readToEnd(&closed);
  EXPECT_NE(answer.find("\"0.2.1\""), std::string::npos) << answer;
  EXPECT_TRUE(closed);  // idle after its answer: closed in the end
}

TEST_F(BridgeTest, EventStreamsBeyondTheLimitCloseTheOldestAndClosedPagesFreeTheirs) {
  restart({.threads = 4, .streams = 2});
  std::atomic<int> ended{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> streams;
  // Two streams are allowed and three are opened, one after another, so that it is clear which is
  // the oldest.
  for (int i = 0; i < 3; ++i) {
    streams.emplace_back([&] {
      readEvents(bridge->port(), prefix() + "/events", {},
                 [&](const std::string&) { return done.load(); });
      ++ended;
    });
    // Each starts after the one before.
    while (bridge->openStreams() < std::size_t(std::min(i + 1, 2))) std::this_thread::yield();
    // For the third stream the loop above ends at once, since two are open already. This pause is
    // what gives it time to connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The first stream was closed for the third; commands still go through.
  for (int i = 0; i < 500 && ended < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // `done` is still false, so the one reader that ended was closed by the server and did not leave
  // by itself.
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(post("app_version", "{}"), "0.2.1");
  // The flag comes before the event again, so the remaining readers leave when it reaches them.
  done = true;
  app.events().publish("notice", Json{{"message", "bye"}});
  for (auto& stream : streams) stream.join();
  // Waits up to 5 seconds for the count to fall to zero, so that the next part counts only its own
  // stream.
  for (int i = 0; i < 500 && bridge->openStreams() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  // A page that goes away gives its stream's thread back.
  {
    // Its destructor closes the socket at the end of the block, as a page that goes away does. No
    // event is published afterwards, so the bridge has to notice the close by itself.
    RawClient raw(bridge->port());
    raw.send("GET " + prefix() + "/events HTTP/1.1\r\nHost: " + hostHeader() + "\r\n\r\n");
    for (int i = 0; i < 500 && bridge->openStreams() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(bridge->openStreams(), 1u);
  }
  for (int i = 0; i < 500 && bridge->openStreams() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(bridge->openStreams(), 0u);
}

TEST_F(BridgeTest, ServesOnlyHandedOutMediaWithRanges) {
  std::string audio;
  // The bytes repeat only every 251 positions, so a slice taken at a slightly wrong offset would
  // not match.
  for (int i = 0; i < 5000; ++i) audio += static_cast<char>(i % 251);
  testing::writeWholeFile(data / "song.mp3", audio);
  testing::writeWholeFile(data / "secret.txt", "not for the page");
  auto token = app.media().tokenFor(data / "song.mp3", data.path());
  // Asking again for the same file gives the same token.
  EXPECT_EQ(app.media().tokenFor(data / "song.mp3", data.path()), token);

  // Both ends of a range are included, so 100-199 is 100 bytes.
  auto ranged = client().Get(prefix() + "/media/" + token, {{"Range", "bytes=100-199"}});
  ASSERT_TRUE(ranged);
  EXPECT_EQ(ranged->status, 206);
  EXPECT_EQ(ranged->body, audio.substr(100, 100));
  EXPECT_EQ(ranged->get_header_value("Content-Range"), "bytes 100-199/5000");
  EXPECT_EQ(ranged->get_header_value("Content-Type"), "audio/mpeg");

  // An open range runs to the end of the file: here the last 10 bytes, 4990 to 4999.
  auto tail = client().Get(prefix() + "/media/" + token, {{"Range", "bytes=4990-"}});
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, audio.substr(4990));

  auto whole = client().Get(prefix() + "/media/" + token);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, audio);

  // A made-up token, a real one with text added, and ways out of the folder, both plain and
  // percent-encoded. Either 400 or 404 will do as refusal; what matters is that no file content
  // comes back.
  for (std::string path :
       {"/media/" + std::string(32, '0'), "/media/" + token + "x",
        std::string("/media/../secret.txt"), "/media/" + token + "/../../secret.txt",
        std::string("/media//etc/passwd"), std::string("/media/%2Fetc%2Fpasswd"),
        std::string("/media/..%2F..%2F..%2F..%2Fetc%2Fpasswd")}) {
    auto res = client().Get(prefix() + path);
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->status == 404 || res->status == 400) << path << " " << res->status;
    EXPECT_EQ(res->body.find("not for the page"), std::string::npos);
    EXPECT_EQ(res->body.find("root:"), std::string::npos);
  }
}

TEST_F(BridgeTest, AHandedOutFileIsServedOnlyWhileItIsARegularFileInItsFolder) {
  namespace fs = std::filesystem;
  testing::writeWholeFile(data / "secret.txt", "not for the page");
  std::string album = data / "music/Album";
  std::string song = album + "/song.mp3";
  // Handed out before the file exists and used for every row, so the outcome depends on what is at
  // the path when the request comes in.
  auto token = app.media().tokenFor(song, data / "music");
  struct Case {
    const char* name;
    std::function<void()> make;
    int status;
  };
  for (const auto& [name, make, status] : std::vector<Case>{
           {"the file itself", [&] { testing::writeWholeFile(song, "audio"); }, 200},
           {"a link inside", [&] { fs::create_symlink(album + "/other.mp3", song); }, 200},
           {"a link leading outside", [&] { fs::create_symlink(data / "secret.txt", song); }, 404},
           {"its folder a link leading outside",
            [&] {
              // The folder has to go before a link can take its name. The song's path then leads
              // to "song.mp3" directly in the data folder, outside "music".
              fs::remove_all(album);
              fs::create_directory_symlink(data.path(), album);
              testing::writeWholeFile(data / "song.mp3", "not for the page");
            },
            404},
           {"a folder in its place", [&] { fs::create_directory(song); }, 404},
       }) {
    // Removes what the row before left behind. If the album is a link, only the link is deleted
    // and not the data folder it points to.
    fs::remove_all(data / "music");
    fs::remove(data / "song.mp3");
    fs::create_directories(album);
    testing::writeWholeFile(album + "/other.mp3", "other audio");
    // Puts this row's file, link or folder at the song's path, after the common layout is in
    // place.
    make();
    auto res = client().Get(prefix() + "/media/" + token);
    ASSERT_TRUE(res) << name;
    EXPECT_EQ(res->status, status) << name;
    EXPECT_EQ(res->body.find("not for the page"), std::string::npos) << name;
  }
}

// A second copy of the app must not share the first one's port: the kernel
// would hand each copy's requests to either, and the other refuses them.
TEST_F(BridgeTest, AnotherCopyAskingForTheTakenPortListensElsewhere) {
  BridgeServer second(app, loop, BridgeOptions{.assets = table, .preferredPort = bridge->port()});
  EXPECT_NE(second.port(), bridge->port());
  // Every round opens a new connection. If the two bridges shared the port, some of the eight
  // would likely reach the second one and fail.
  for (int i = 0; i < 8; ++i) {
    auto res = client().Get(prefix() + "/", {{"Host", hostHeader()}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  second.stop();
}

}  // namespace
}  // namespace sondrel::server
