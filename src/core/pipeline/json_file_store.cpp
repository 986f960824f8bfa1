#include "core/pipeline/json_file_store.h"

#include <asio/detached.hpp>

#include "core/bridge/path_text.h"
#include "core/runtime/clock.h"
#include "core/runtime/future.h"

namespace sondrel::pipeline {

JsonFileStore::JsonFileStore(Host& host, std::string name) : host_(host), name_(std::move(name)) {}

Task<std::string> JsonFileStore::path() {
  auto dirs = co_await host_.dirs();
  co_return bridge::join({dirs.data, name_});
}

Task<Json> JsonFileStore::load(Json defaults) {
  auto file = co_await path();
  std::optional<std::string> text;
  bool readable = true;
  try {
    text = co_await host_.readText(file);
  } catch (const std::exception&) {
    readable = false;
  }
  if (readable && (!text || text->empty())) co_return defaults;
  auto parsed = readable ? Json::parse(*text, nullptr, false) : Json(nullptr);
  if (!readable || parsed.is_discarded() || !parsed.is_object()) {
    co_await keepAside(file);
    co_return defaults;
  }
  for (auto& [key, value] : parsed.items()) defaults[key] = value;
  co_return defaults;
}

Task<void> JsonFileStore::keepAside(std::string file) {
  try {
    if (co_await host_.exists(file)) co_await host_.moveFile(file, file + ".bad");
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
  std::optional<std::string> text;
  if (pending_) text = pending_->dump();
  pending_.reset();
  auto write = [this, text]() -> Task<void> {
    if (!text) co_return;
    try {
      co_await host_.writeText(co_await path(), *text);
    } catch (const std::exception&) {
    }
  };
  co_await writes_.run(write);
}

}  // namespace sondrel::pipeline
