#pragma once
// The files the page may name: only those the core told it about, that is
// the saved files of queue items, the library's files and the files fetched
// for playing. Everything else the page sends is refused.

#include <string>

#include "core/app/core.h"

namespace sondrel::app {

bool handedOut(Core& core, const std::string& path);

// Throws CommandError (code "refused") unless the path was handed out.
void requireHandedOut(Core& core, const std::string& path);

}  // namespace sondrel::app
