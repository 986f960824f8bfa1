/*
 * Loads the self-test request and answers from the parsed JSON whether it names a given path, pair
 * or scenario. The queries read request_ and out_, which keep their initial values until load()
 * has succeeded with a request. Later calls of load() then answer from memory.
 */
#include "core/app/self_test_request.h"

#include <algorithm>
#include <stdexcept>

#include "core/runtime/json_path.h"
#include "core/runtime/json_text.h"

namespace sondrel::app {

Task<Json> SelfTestRequest::load() {
  if (loaded_) co_return request_;
  auto file = co_await host_.envVar("SONDREL_SELFTEST");
  if (!file || file->empty()) {
    loaded_ = true;
    co_return request_;
  }
  auto text = co_await host_.readText(*file);
  // A missing file becomes an empty object, which passes the object check but names no report
  // file, so it ends in the second throw below.
  Json request = text ? parseJson(*text) : Json::object();
  if (!request.is_object())
    throw std::runtime_error("the self-test request " + *file + " is not a JSON object");
  auto out = textOf(jsonAt(request, "out"));
  if (!out) throw std::runtime_error("the self-test request " + *file + " names no report file");
  // Members are set after the checks, so a failed load leaves loaded_ false and the next call
  // reads the file again.
  out_ = *out;
  request_ = std::move(request);
  loaded_ = true;
  co_return request_;
}

bool SelfTestRequest::namesDecode(const std::string& path) const {
  const Json& decode = listOf(jsonAt(request_, "decode"));
  return std::any_of(decode.begin(), decode.end(),
                     [&](const Json& entry) { return entry == Json(path); });
}

bool SelfTestRequest::namesEncode(const std::string& source, const std::string& dest) const {
  const Json& encode = jsonAt(request_, "encode");
  return jsonAt(encode, "source") == Json(source) && jsonAt(encode, "dest") == Json(dest);
}

std::optional<std::string> SelfTestRequest::scenarioArgument(const std::string& prefix,
                                                             bool wholeText) const {
  auto run = textOf(jsonAt(request_, "run"));
  if (!run || run->rfind(prefix, 0) != 0) return std::nullopt;
  std::string argument = run->substr(prefix.size());
  // For "fetch:a|b" and the prefix "fetch:" this leaves "a"; without a bar, find gives npos and
  // the argument stays whole.
  if (!wholeText) argument = argument.substr(0, argument.find('|'));
  return argument;
}

const std::string& SelfTestRequest::reportPath() const {
  if (out_.empty()) throw std::runtime_error("no self-test was asked for");
  return out_;
}

}  // namespace sondrel::app
