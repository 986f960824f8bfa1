// Which file manager the reveal buttons name: Explorer and Finder by their
// names, any other system's plainly as its folder.

import type { TextKey } from "../strings";

export function revealLabelKey(platform: string): TextKey {
  if (/^win/i.test(platform)) return "showInExplorer";
  if (/mac/i.test(platform)) return "showInFinder";
  return "showInFolder";
}
