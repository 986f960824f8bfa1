/*
 * Compares a path as exact text with the library's and the queue's files, then asks the play
 * cache; requireHandedOut turns a no into an exception.
 */
#include "core/app/handed_out.h"

#include "core/app/command_table.h"

namespace sondrel::app {

bool handedOut(Core& core, const std::string& path) {
  const auto& queue = core.queue();
  for (const auto& [id, saved] : queue.library())
    if (saved == path) return true;
  for (const auto& item : queue.items())
    if (item->path == path) return true;
  return core.playCache().fetchedFile(path);
}

void requireHandedOut(Core& core, const std::string& path) {
  if (!handedOut(core, path))
    throw CommandError("Sondrel did not save or fetch " + path, "refused");
}

}  // namespace sondrel::app
