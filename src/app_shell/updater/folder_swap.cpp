/*
 * Swaps two folders through the supplied moves, undoing the first step when the second fails.
 */
#include "app_shell/updater/folder_swap.h"

#include "host/host.h"

namespace sondrel::updater {

void swapFolders(const std::string& place, const std::string& incoming,
                 const std::string& displaced, const FolderMoves& moves) {
  if (moves.exchange(incoming, place)) {
    // `incoming` now names what was in place.
    try {
      moves.rename(incoming, displaced);
    } catch (...) {
      moves.exchange(incoming, place);
      throw;
    }
    return;
  }
  // The name must be vacated first, since a rename cannot replace a folder that has contents.
  moves.rename(place, displaced);
  try {
    moves.rename(incoming, place);
  } catch (...) {
    moves.rename(displaced, place);
    throw;
  }
}

}  // namespace sondrel::updater
