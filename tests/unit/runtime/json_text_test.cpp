/*
 * Holds `appendJsonString` to the output of `dumpJson` for strings with quotes, control characters
 * and broken UTF-8.
 */
#include "core/runtime/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sondrel {
namespace {

TEST(AppendJsonString, WritesWhatTheJsonLibraryWrites) {
  const std::string cases[] = {
      "",
      "plain/path/01 Song.mp3",
      "a \"quoted\" name",
      "back\\slash",
      "tab\there, line\nend, bell\x07 and \x1f",
      "Beyoncé – Déjà Vu 🎵",
      "delete \x7f stays",
      "invalid \xff byte",
      "cut short \xe2\x82",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // Starts with text already in place, to show that the function appends and does not overwrite.
    std::string out = "[";
    appendJsonString(out, text);
    EXPECT_EQ(out, "[" + dumpJson(Json(text)));
  }
}

}  // namespace
}  // namespace sondrel
