#include "core/app/self_test_request.h"

#include <algorithm>
#include <stdexcept>

#include "core/runtime/json_text.h"

namespace sondrel::app {
namespace {

const std::string* textField(const Json& object, const char* name) {
  auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                     : nullptr;
}

}  // namespace

Task<Json> SelfTestRequest::load() {
  if (loaded_) co_return request_;
  auto file = co_await host_.envVar("SONDREL_SELFTEST");
  if (!file || file->empty()) {
    loaded_ = true;
    co_return request_;
  }
  auto text = co_await host_.readText(*file);
  Json request = text ? parseJson(*text) : Json::object();
  if (!request.is_object())
    throw std::runtime_error("the self-test request " + *file + " is not a JSON object");
  const std::string* out = textField(request, "out");
  if (!out || out->empty())
    throw std::runtime_error("the self-test request " + *file + " names no report file");
  out_ = *out;
  request_ = std::move(request);
  loaded_ = true;
  co_return request_;
}

bool SelfTestRequest::namesDecode(const std::string& path) const {
  if (!request_.is_object()) return false;
  auto decode = request_.find("decode");
  if (decode == request_.end() || !decode->is_array()) return false;
  return std::any_of(decode->begin(), decode->end(), [&](const Json& entry) {
    return entry.is_string() && entry.get<std::string>() == path;
  });
}

bool SelfTestRequest::namesEncode(const std::string& source, const std::string& dest) const {
  if (!request_.is_object()) return false;
  auto encode = request_.find("encode");
  if (encode == request_.end() || !encode->is_object()) return false;
  const std::string* namedSource = textField(*encode, "source");
  const std::string* namedDest = textField(*encode, "dest");
  return namedSource && namedDest && *namedSource == source && *namedDest == dest;
}

std::optional<std::string> SelfTestRequest::scenarioArgument(const std::string& prefix,
                                                             bool wholeText) const {
  if (!request_.is_object()) return std::nullopt;
  const std::string* run = textField(request_, "run");
  if (!run || run->rfind(prefix, 0) != 0) return std::nullopt;
  std::string argument = run->substr(prefix.size());
  if (!wholeText) argument = argument.substr(0, argument.find('|'));
  return argument;
}

const std::string& SelfTestRequest::reportPath() const {
  if (out_.empty()) throw std::runtime_error("no self-test was asked for");
  return out_;
}

}  // namespace sondrel::app
