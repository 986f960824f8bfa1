#pragma once
// Searching YouTube Music and YouTube through the endpoint their own web
// pages use. Every call is one request; nothing is kept between calls.

#include <string>

#include "core/finder/candidate_rules.h"
#include "core/runtime/cancel.h"
#include "core/runtime/task.h"

namespace sondrel::finder {

// Song results. Throws the request layer's errors (HttpError, time-out,
// network failure, Cancelled).
Task<Candidates> searchYouTubeMusic(std::string query, CancelToken cancel = {});
// Every video result of the first answer page. Throws like searchYouTubeMusic.
Task<Candidates> searchYouTube(std::string query, CancelToken cancel = {});

}  // namespace sondrel::finder
