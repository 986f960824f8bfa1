/*
 * Runs downloads against a local fixture server and checks the file on disk, the requests sent,
 * the progress reported and the waits between attempts. Most tests go through SystemHost, whose
 * progress event fills a list in the fixture; the timeout test calls downloadFile directly to pass
 * its own settings. Bytes gather in a .part file beside the destination, which keeps its old
 * content unless the whole download succeeds. A broken transfer is asked for again after a growing
 * wait, which a fake clock records.
 */
#include "host/downloader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "core/runtime/app_loop.h"
#include "core/runtime/endpoints.h"
#include "host/system_host.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fixture_server.h"
#include "tests/support/sha256_hex.h"
#include "tests/support/temp_folder.h"

namespace sondrel {
namespace {
namespace fs = std::filesystem;
using testing::FixtureRequest;
using testing::FixtureResponse;
using testing::FixtureServer;
using testing::generatedBytes;
using testing::readWholeFile;
using testing::ScopedFakeClock;
using testing::TempFolder;
using testing::sha256Hex;
using testing::writeWholeFile;

using Progress = std::pair<std::int64_t, std::optional<std::int64_t>>;
using Waits = std::vector<std::int64_t>;
// The waits before the second to the sixth attempt. A download that keeps failing therefore makes
// six attempts and records five waits.
const Waits kAllWaits{2000, 4000, 6000, 8000, 10000};
#ifdef _WIN32
// Opening a folder as a file is reported as access denied on Windows and as EISDIR elsewhere.
constexpr int kFolderAsFileError = EACCES;
#else
constexpr int kFolderAsFileError = EISDIR;
#endif

// Answers like generatedFile, honouring a range in the request, but breaks the connection after
// the given number of bytes of this answer.
FixtureResponse dropped(const FixtureRequest& request, std::uint64_t size, std::size_t after) {
  auto response = FixtureResponse::generatedFile(request, size);
  response.dropAfter = after;
  return response;
}

class DownloaderTest : public ::testing::Test {
 protected:
  DownloaderTest() {
    HostEvents events;
    events.downloadProgress = [this](const std::string& id, std::int64_t received,
                                     std::optional<std::int64_t> total) {
      // The tests of this fixture use one job id, so progress under another id is an error.
      EXPECT_EQ(id, "dl-1");
      progress.emplace_back(received, total);
    };
    host.setEvents(events);
  }

  std::string url(const std::string& path) const { return server.baseUrl() + path; }

  DownloadRequest request(const std::string& path, std::optional<std::string> sha256 = {}) {
    return {"dl-1", url(path), dest, std::move(sha256), {}, {}};
  }
  std::int64_t download(DownloadRequest request) {
    return loop.run(host.download(std::move(request)));
  }
  // Turns a HostError into its text. Other exceptions pass through and fail the test.
  std::string failure(DownloadRequest request) {
    try {
      download(std::move(request));
    } catch (const HostError& error) {
      return error.what();
    }
    return "no failure";
  }
  // One entry for each request in the order of arrival, empty where no range was asked for. It
  // thus shows both the number of attempts and where each one resumed.
  std::vector<std::string> ranges() const {
    std::vector<std::string> seen;
    for (const auto& request : server.requests()) seen.push_back(request.header("range"));
    return seen;
  }

  FixtureServer server;
  TempFolder folder;
  // Built from folder, which must be declared before it. The fixture does not create the tools
  // folder, so the download has to.
  std::string dest = folder / "tools/yt-dlp.new";
  SystemHost host;
  AppLoop loop;
  // Waits pass here without the test stepping the clock, so the 30 seconds that kAllWaits adds up
  // to are not spent for real.
  ScopedFakeClock clock;
  std::vector<Progress> progress;
};

TEST_F(DownloaderTest, PlacesTheFileAndAcceptsTheDigestInAnyCaseAndWithSpace) {
  const std::uint64_t size = 300'000;
  server.handle("GET", "/f",
                [&](const FixtureRequest& r) { return FixtureResponse::generatedFile(r, size); });
  writeWholeFile(dest, "old");
  auto content = generatedBytes(0, size);
  std::string digest;
  for (char c : sha256Hex(content)) digest += static_cast<char>(std::toupper(c));

  // The digest is upper-case with a space before and a newline after it, and must still match.
  EXPECT_EQ(download(request("/f", " " + digest + "\n")), 300'000);
  EXPECT_EQ(readWholeFile(dest), content);
  EXPECT_FALSE(fs::exists(dest + ".part"));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), Progress(size, size));
  EXPECT_EQ(ranges(), std::vector<std::string>{""});
}

TEST_F(DownloaderTest, AQuickTransferSendsOnlyTheFinalProgress) {
  server.on("GET", "/small", FixtureResponse::text("hello", "text/plain"));
  EXPECT_EQ(download(request("/small")), 5);
  // The transfer ends before an interim report is due, so the closing one, 5 of 5, stands alone.
  EXPECT_EQ(progress, (std::vector<Progress>{{5, 5}}));
}

TEST_F(DownloaderTest, ResumesAfterADroppedConnectionToTheSameFileAndDigest) {
  const std::uint64_t size = 400'000;
  server.handle("GET", "/whole",
                [&](const FixtureRequest& r) { return FixtureResponse::generatedFile(r, size); });
  download(request("/whole"));
  auto unbroken = readWholeFile(dest);
  // The first download only supplied the reference bytes. Its file and its requests are cleared so
  // that the checks below see the second download alone.
  fs::remove(dest);
  server.clearRequests();

  // The request without a range breaks off after 150,000 bytes; the one with a range gets the
  // rest. The digest covers the joined file, so a gap or an overlap at the seam would fail it.
  server.handle("GET", "/f", [&](const FixtureRequest& r) {
    return r.header("range").empty() ? dropped(r, size, 150'000)
                                     : FixtureResponse::generatedFile(r, size);
  });
  EXPECT_EQ(download(request("/f", sha256Hex(unbroken))), 400'000);
  EXPECT_EQ(readWholeFile(dest), unbroken);
  EXPECT_EQ(ranges(), (std::vector<std::string>{"", "bytes=150000-"}));
  EXPECT_EQ(clock->waits(), Waits{2000});
}

TEST_F(DownloaderTest, ARangeAnsweredWithTheWholeFileStartsOver) {
  const std::uint64_t size = 200'000;
  server.handle("GET", "/f", [&](const FixtureRequest& r) {
    // An empty request carries no range, so the retry is answered with the file from its first
    // byte.
    return r.header("range").empty() ? dropped(r, size, 100'000)
                                     : FixtureResponse::generatedFile(FixtureRequest{}, size);
  });
  // Appending that answer to the 100,000 bytes already there would give 300,000 bytes and a wrong
  // digest, so the earlier part has to be discarded.
  EXPECT_EQ(download(request("/f", sha256Hex(generatedBytes(0, size)))), 200'000);
  EXPECT_EQ(ranges(), (std::vector<std::string>{"", "bytes=100000-"}));
}

TEST_F(DownloaderTest, AnUnstatedLengthStaysUnknownUntilTheEnd) {
  server.handle("GET", "/f", [&](const FixtureRequest& r) {
    auto response = FixtureResponse::generatedFile(r, 100'000);
    // A chunked answer states no length, so the total is unknown while data arrives. The pause
    // halfway gives an interim report time to go out.
    response.chunked = true;
    response.stallAfter = 50'000;
    response.stallMs = 400;
    return response;
  });
  EXPECT_EQ(download(request("/f")), 100'000);
  ASSERT_GE(progress.size(), 2u);
  // Leaves out the last report, which alone may state a total: the size actually received.
  for (std::size_t i = 0; i + 1 < progress.size(); ++i) EXPECT_EQ(progress[i].second, std::nullopt);
  EXPECT_EQ(progress.back(), Progress(100'000, 100'000));
}

TEST_F(DownloaderTest, FiveFailedRequestsThenASuccessComplete) {
  std::vector<FixtureResponse> answers(5, FixtureResponse::text("", "text/plain"));
  for (auto& answer : answers) {
    answer.body = "abc";
    // Breaks off before the first byte of the body, so these five attempts bring nothing to keep.
    answer.dropAfter = 0;
  }
  answers.push_back(FixtureResponse::text("abc", "text/plain"));
  server.onSequence("GET", "/f", answers);
  EXPECT_EQ(download(request("/f")), 3);
  EXPECT_EQ(server.count("GET", "/f"), 6u);
  EXPECT_EQ(clock->waits(), kAllWaits);
}

TEST_F(DownloaderTest, StartsFreshWithoutTheLeftoverPartialFile) {
  // Resuming from this leftover would ask for bytes=21-, so the empty range checked below shows
  // that it was ignored.
  writeWholeFile(dest + ".part", "leftover from a crash");
  server.on("GET", "/f", FixtureResponse::text("new", "text/plain"));
  EXPECT_EQ(download(request("/f")), 3);
  EXPECT_EQ(readWholeFile(dest), "new");
  EXPECT_EQ(ranges(), std::vector<std::string>{""});
}

TEST_F(DownloaderTest, FollowsRedirectsThroughTheEndpointOverridesAndNamesTheAskedAddress) {
  // Both names lead to the fixture server. The redirect target has to go through the overrides
  // too, or the second request would look for a real cdn.example.
  Endpoints::global().set({{"files.example", server.baseUrl()}, {"cdn.example", server.baseUrl()}});
  server.on("GET", "/a", FixtureResponse::redirect("https://cdn.example/b"));
  server.on("GET", "/b", FixtureResponse::text("payload", "text/plain"));
  // A relative target, and one the server has no answer for. The 404 comes from /missing, but the
  // message must name /c, the address the caller asked for.
  server.on("GET", "/c", FixtureResponse::redirect("/missing", 307));
  EXPECT_EQ(
      download({"dl-1", "https://files.example/a", dest, std::nullopt, {{"X-Token", "t"}}, {}}), 7);
  EXPECT_EQ(readWholeFile(dest), "payload");
  // Index 1 is the request for /b, the one made after the redirect.
  EXPECT_EQ(server.requests().at(1).header("x-token"), "t");
  EXPECT_EQ(failure({"dl-1", "https://files.example/c", dest, std::nullopt, {}, {}}),
            "HTTP 404 Not Found for https://files.example/c");
  // A service that cannot be reached is named, not the address it was routed to.
  Endpoints::global().set({{"down.example", "http://127.0.0.1:1"}});
  EXPECT_EQ(failure({"dl-1", "https://down.example/d", dest, std::nullopt, {}, {}}),
            "Could not reach down.example (Couldn't connect to server).");
  // The overrides are shared by the whole process, so they must not outlive this test.
  Endpoints::global().clear();
}

TEST_F(DownloaderTest, EachFailureAnswersItsMessageAndLeavesNoPartialFile) {
  struct Case {
    std::string name;
    // Prepares the folder and the server for its row, then returns the request to send. It runs
    // after the common reset, which would otherwise wipe what it wrote.
    std::function<DownloadRequest()> arrange;
    std::function<void(const std::string& message)> check;
    // Requests that reached the fixture server, not attempts: the row that calls port 1 makes six
    // attempts and still counts 0.
    std::size_t requests;
    Waits waits;
  };
  auto is = [](std::string expected) {
    // Captures the text by value, because the parameter is gone by the time the check runs.
    return [expected](const std::string& message) { EXPECT_EQ(message, expected); };
  };
  auto notEmpty = [](const std::string& message) { EXPECT_FALSE(message.empty()); };
  const Case cases[] = {
      {"parent folder cannot be created",
       [&] {
         // A plain file where a folder is needed fails the download before a request is sent, and
         // no retry follows.
         writeWholeFile(folder / "blocker", "a file");
         auto r = request("/f");
         r.dest = folder / "blocker/sub/file";
         return r;
       },
       notEmpty,
       0,
       {}},
      {"no answer to any request",
       [&] { return DownloadRequest{"dl-1", "http://127.0.0.1:1/f", dest, std::nullopt, {}, {}}; },
       [](const std::string& message) {
         // Leaves out the first letter to match both Connect and connect.
         EXPECT_NE(message.find("onnect"), std::string::npos) << message;
       },
       0, kAllWaits},
      {"the body breaks off every time",
       [&] {
         // Attempts that bring data do not earn further ones: at 1000 bytes each, six of them end
         // at 6000 of 50,000.
         server.handle("GET", "/f",
                       [](const FixtureRequest& r) { return dropped(r, 50'000, 1000); });
         return request("/f");
       },
       notEmpty, 6, kAllWaits},
      {"status outside 200-299",
       [&] {
         // A status the server did answer with is final, so there is one request and no wait.
         server.on("GET", "/f", FixtureResponse::json("{}", 404));
         return request("/f");
       },
       is("HTTP 404 Not Found for " + url("/f")),
       1,
       {}},
      {"cancelled",
       [&] {
         server.handle("GET", "/f", [&](const FixtureRequest& r) {
           // Cancels while the request is being answered. True shows that the job was registered
           // before its request went out.
           EXPECT_TRUE(host.cancels().cancel("dl-1"));
           return FixtureResponse::generatedFile(r, 100'000);
         });
         return request("/f");
       },
       is("cancelled"),
       1,
       {}},
      {"digest differs",
       [&] {
         // The transfer itself is complete, so a wrong digest ends the download without another
         // attempt.
         server.on("GET", "/f", FixtureResponse::text("abc", "text/plain"));
         return request("/f", sha256Hex("abd"));
       },
       is("checksum mismatch for " + url("/f")),
       1,
       {}},
      {"a header the client refuses",
       [&] {
         auto r = request("/f");
         // The request fails before it reaches the server, yet it goes through the full row of
         // retries.
         r.headers = {{"Bad Name", "x"}};
         return r;
       },
       is("invalid request header Bad Name"), 0, kAllWaits},
      {"an address that is not a web address",
       [&] { return DownloadRequest{"dl-1", "file:///etc/passwd", dest, std::nullopt, {}, {}}; },
       is("Not a web address: file:///etc/passwd"),
       0,
       {}},
      {"a redirect to a local file",
       [&] {
         server.on("GET", "/f", FixtureResponse::redirect("file:///etc/passwd"));
         return request("/f");
       },
       is("Cannot follow a redirect to file:///etc/passwd"),
       1,
       {}},
      {"partial file cannot be written",
       [&] {
         // Writing a file below the .part path turns that path into a folder. The count of 0
         // requests shows that the partial file is opened before anything is asked for.
         writeWholeFile(dest + ".part/blocker", "");
         return request("/f");
       },
       // What the system says of a folder opened as a file.
       is(std::strerror(kFolderAsFileError)),
       0,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder.path());
    fs::create_directories(folder.path());
    writeWholeFile(dest, "old");
    server.clearRequests();
    // The clock keeps its record across the rows, so the waits of this row are those after this
    // position.
    auto waitsBefore = clock->waits().size();
    c.check(failure(c.arrange()));
    EXPECT_EQ(readWholeFile(dest), "old");
    // Asks for a regular file, not for mere existence, because the last row puts a folder at this
    // path.
    EXPECT_FALSE(fs::is_regular_file(dest + ".part"));
    EXPECT_EQ(server.requests().size(), c.requests);
    EXPECT_EQ(Waits(clock->waits().begin() + waitsBefore, clock->waits().end()), c.waits);
    // False shows that the failed download gave up its id.
    EXPECT_FALSE(host.cancels().cancel("dl-1"));
  }
}

TEST_F(DownloaderTest, ReplacingTheIdLetsTheDownloadRunToItsEnd) {
  // Declared outside the handler so that the new receiver stays alive while the download runs on.
  std::optional<JobReceiver> replacement;
  server.handle("GET", "/f", [&](const FixtureRequest& r) {
    // Registering the id again drops the download's signal unfired, which must not be taken for a
    // cancel.
    replacement.emplace(host.cancels().registerJob("dl-1"));
    return FixtureResponse::generatedFile(r, 100'000);
  });
  EXPECT_EQ(download(request("/f")), 100'000);
}

TEST(DownloaderWait, ACancelDuringTheWaitBeforeTheNextRequestEndsTheDownload) {
  FixtureServer server;
  TempFolder folder;
  AppLoop loop;
  // With false the wait stays pending, which gives the scenario time to cancel during it.
  ScopedFakeClock clock(false);
  SystemHost host;
  server.handle("GET", "/f", [](const FixtureRequest& r) { return dropped(r, 5000, 1000); });
  std::string message;
  auto scenario = [&]() -> Task<void> {
    // Spawned, not awaited, so that the scenario can run on beside the download.
    auto download =
        spawn(host.download({"dl-1", server.baseUrl() + "/f", folder / "f", {}, {}, {}}));
    while (clock->pending() == 0) co_await yieldNow();
    // The loop above has seen a pending wait, so the cancel lands between two attempts and not in
    // a transfer.
    EXPECT_TRUE(co_await host.cancel("dl-1"));
    try {
      co_await download.wait();
    } catch (const HostError& error) {
      message = error.what();
    }
  };
  loop.run(scenario());
  EXPECT_EQ(message, "cancelled");
  EXPECT_EQ(clock->waits(), Waits{2000});
  // The wait was begun, but the second request must not follow it.
  EXPECT_EQ(server.count("GET", "/f"), 1u);
  EXPECT_FALSE(fs::exists(folder / "f.part"));
}

TEST(DownloaderTimeout, ATransferWithoutDataForTheReadTimeoutIsAskedAgain) {
  FixtureServer server;
  TempFolder folder;
  AppLoop loop;
  ScopedFakeClock clock;
  Cancels cancels;
  server.handle("GET", "/f", [](const FixtureRequest& r) {
    auto response = FixtureResponse::generatedFile(r, 5000);
    // The first answer sends 1000 bytes and then falls silent for 2500 ms, far beyond the 300 ms
    // read timeout set below. The retry carries a range and is answered without a pause.
    if (r.header("range").empty()) {
      response.stallAfter = 1000;
      response.stallMs = 2500;
    }
    return response;
  });
  DownloadSettings settings;
  settings.readTimeoutMs = 300;
  auto size = loop.run(downloadFile(
      {"dl-1", server.baseUrl() + "/f", folder / "f", {}, {}, {}}, cancels,
      [](std::int64_t, std::optional<std::int64_t>) {}, settings));
  EXPECT_EQ(size, 5000);
  EXPECT_EQ(readWholeFile(folder / "f"), generatedBytes(0, 5000));
  // The bytes that came before the silence are kept, so the retry starts at 1000.
  EXPECT_EQ(server.requests().back().header("range"), "bytes=1000-");
  // A timeout costs the same first wait as a dropped connection; the 300 ms themselves are not on
  // the record.
  EXPECT_EQ(clock->waits(), Waits{2000});
}

}  // namespace
}  // namespace sondrel
