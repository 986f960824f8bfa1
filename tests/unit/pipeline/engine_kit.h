#pragma once
// Release fixtures shared by the engine's tests: digests, the script runtime's
// release answer and files, and the stand-in interpreter.

#include <string>

#include "core/runtime/json.h"
#include "tests/support/sha256_hex.h"

namespace sondrel::pipeline {

using testing::sha256Hex;

// The stand-in interpreter (tests/support/fake-qjs) and its bytes.
std::string fakeRuntimePath();
std::string fakeRuntimeScript();
// Copies the stand-in interpreter to `path`, executable.
void placeFakeRuntime(const std::string& path);

// Where the pinned runtime release is looked up and its asset downloaded.
std::string runtimeReleasePath();
std::string runtimeDownloadPath(const std::string& asset);
// A release answer whose assets are `asset` with `digest` (a null digest
// leaves the field out) and a neighbour with a digest of its own.
Json runtimeRelease(const std::string& asset, const Json& digest);

}  // namespace sondrel::pipeline
