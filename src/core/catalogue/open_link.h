#pragma once
// The one entry point for what the user pastes or types: a Spotify or Apple
// Music link (short ones included) opens its page, any other web address is
// refused, and everything else is a search.

#include <stdexcept>
#include <string>

#include "core/catalogue/records.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::catalogue {

// A web address of no known form. Its message is the key of the text the
// user sees ("That link isn’t supported").
class UnsupportedLinkError : public std::runtime_error {
 public:
  UnsupportedLinkError() : std::runtime_error("unsupported") {}
};

// Throws UnsupportedLinkError, or passes on the error of the resolver it
// called.
Task<CataloguePage> openLink(std::string text, CancelToken signal = {});

}  // namespace sondrel::catalogue
