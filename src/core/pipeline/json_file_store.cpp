#include "core/pipeline/json_file_store.h"

#include <asio/detached.hpp>

#include "core/runtime/blocking.h"
#include "core/runtime/clock.h"
#include "core/runtime/future.h"
#include "core/runtime/json_text.h"
#include "core/runtime/path_text.h"
#include "core/runtime/staging_path.h"

namespace sondrel::pipeline {

JsonFileStore::JsonFileStore(Host& host, std::string name) : host_(host), name_(std::move(name)) {}

JsonFileStore::~JsonFileStore() {
  if (timer_) timer_->cancel();
}

Task<std::string> JsonFileStore::path() {
  auto dirs = co_await host_.dirs();
  co_return paths::join({dirs.data, name_});
}

namespace {

// However often a file turns out corrupt, the earlier copies kept aside stay.
constexpr int kMostKeptAside = 100;

// The file's object laid over the defaults, or nothing when the text is not a
// JSON object or nests too deep. Its objects are read unordered, where a key
// goes in in logarithmic time (a long history's library is large); order
// matters only when writing.
template <class Value>
std::optional<Value> layOver(const std::string& text, Value defaults) {
  nlohmann::json parsed = parsePlainJson(text);
  if (!parsed.is_object()) return std::nullopt;
  for (auto entry = parsed.begin(); entry != parsed.end(); ++entry)
    defaults[entry.key()] = Value(std::move(entry.value()));
  return defaults;
}

}  // namespace

template <class Value>
Task<Value> JsonFileStore::loadAs(Value defaults) {
  auto file = co_await path();
  co_await removeInterruptedSave(file);
  std::optional<std::string> text;
  bool readable = true;
  try {
    text = co_await host_.readText(file);
  } catch (const std::exception&) {
    readable = false;
  }
  if (readable && (!text || text->empty())) co_return defaults;
  std::optional<Value> loaded;
  if (readable) {
    loaded = co_await offload([text = std::move(*text), defaults]() mutable {
      return layOver(text, std::move(defaults));
    });
  }
  if (loaded) co_return std::move(*loaded);
  co_await keepAside(file);
  co_return defaults;
}

Task<Json> JsonFileStore::load(Json defaults) {
  return loadAs(std::move(defaults));
}

Task<nlohmann::json> JsonFileStore::loadPlain(nlohmann::json defaults) {
  return loadAs(std::move(defaults));
}

Task<void> JsonFileStore::removeInterruptedSave(std::string file) {
  // A save cut short leaves its temporary file; the file itself is intact.
  try {
    co_await host_.removePath(stagingPath(file, "tmp"));
  } catch (const std::exception&) {
  }
}

Task<void> JsonFileStore::keepAside(std::string file) {
  try {
    if (!co_await host_.exists(file)) co_return;
    std::string aside = file + ".bad";
    for (int n = 2; n <= kMostKeptAside && co_await host_.exists(aside); ++n) {
      aside = file + "." + std::to_string(n) + ".bad";
    }
    co_await host_.moveFile(file, aside);
  } catch (const std::exception&) {
    // Nothing more can be done; the defaults are used either way.
  }
}

void JsonFileStore::save(Json value, std::int64_t delayMs) {
  pending_ = std::move(value);
  if (timer_) return;
  timer_.emplace();
  asio::co_spawn(AppLoop::current().executor(), flushAfter(delayMs, timer_->token()),
                 asio::detached);
}

Task<void> JsonFileStore::flushAfter(std::int64_t delayMs, CancelToken token) {
  try {
    co_await sleep(delayMs, token);
  } catch (const Cancelled&) {
    co_return;
  }
  co_await flush();
}

Task<void> JsonFileStore::flush() {
  if (timer_) {
    timer_->cancel();
    timer_.reset();
  }
  // Writes go to the worker pool; the chain keeps them in flush order, and a
  // flush with nothing pending still waits for the writes before it.
  std::optional<Json> value = std::move(pending_);
  pending_.reset();
  auto write = [this, value]() -> Task<void> {
    if (!value || co_await writeText(dumpJson(*value))) co_return;
    // Kept for the next try, unless a newer value is already waiting.
    if (!pending_) save(*value, kSaveRetryMs);
  };
  co_await writes_.run(write);
}

Task<bool> JsonFileStore::writeText(std::string text) {
  try {
    co_await host_.writeText(co_await path(), std::move(text));
  } catch (const std::exception& error) {
    if (!failing_ && writeFailed_) writeFailed_("Could not save " + name_ + ": " + error.what());
    failing_ = true;
    co_return false;
  }
  failing_ = false;
  co_return true;
}

}  // namespace sondrel::pipeline
