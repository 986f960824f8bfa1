#pragma once
// The requests of one file download. Each request runs on a worker thread:
// libcurl sends it, following redirects here so that every hop goes through
// the endpoint overrides, and the body streams into the partial file and the
// digest.

#include <curl/curl.h>
#include <sodium.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/cancels.h"

namespace sondrel {

struct DownloadSettings {
  long connectTimeoutSeconds = 20;
  std::int64_t readTimeoutMs = 60'000;  // the longest wait for data
  int maxRedirects = 10;
  int maxRequests = 6;
  std::optional<std::int64_t> maxBytes;  // of the whole file
};

// Called on the worker with `received` and `total`, at most every 200 ms.
using TransferProgress = std::function<void(std::int64_t, std::optional<std::int64_t>)>;

enum class RequestEnd {
  complete,   // the whole body is in the partial file
  retry,      // no answer, or the body broke off: may be asked again
  fail,       // ends the download with the message
  cancelled,  // the job's signal fired
};

struct RequestOutcome {
  RequestEnd end;
  std::string message;
};

class DownloadTransfer {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  DownloadTransfer(std::string url, Headers headers, DownloadSettings settings,
                   const JobSignal& signal, TransferProgress progress);
  ~DownloadTransfer();
  DownloadTransfer(const DownloadTransfer&) = delete;
  DownloadTransfer& operator=(const DownloadTransfer&) = delete;

  // Creates the client and the partial file (truncated). Throws HostError.
  void open(const std::string& partPath);
  // One request, for the rest of the file when some of it is already here.
  // Blocking.
  RequestOutcome request();
  // Flushes and closes the partial file. Throws HostError.
  void close();
  // Closes the partial file, ignoring failures.
  void discard();

  std::int64_t received() const { return received_; }
  // 64 lower-case hex digits of the bytes written.
  std::string hexDigest();

 private:
  struct Exchange;
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
  static int onTick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  void headersDone();
  void restartFile();
  std::string tooLarge() const;
  std::optional<std::string> invalidHeader() const;
  curl_slist* requestHeaders() const;

  std::string url_;
  Headers headers_;
  DownloadSettings settings_;
  const JobSignal& signal_;
  TransferProgress progress_;

  CURL* curl_ = nullptr;
  crypto_hash_sha256_state digest_;
  std::FILE* file_ = nullptr;
  std::int64_t received_ = 0;
  std::optional<std::int64_t> total_;
  std::chrono::steady_clock::time_point lastProgress_;
  std::chrono::steady_clock::time_point lastData_;
  Exchange* exchange_ = nullptr;  // the exchange in flight
};

}  // namespace sondrel
