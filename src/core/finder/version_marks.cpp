/*
 * Turns a folded, lower-cased title into a set of version marks, with synonyms reduced to one
 * mark. versionMarks gathers them from the variant tags, the table of bounded words, the script
 * substrings and two patterns, all into one set, so a mark found by several routes counts once.
 * remasterYear and saysClean answer separate questions about the same text. Patterns and the word
 * table are built on first use and then reused.
 */
#include "core/finder/version_marks.h"

#include <map>
#include <vector>

#include "core/finder/bounded_pattern.h"

namespace sondrel::finder {

namespace {

// One mark with the spellings that lead to it. The same mark may also appear in the other tables,
// since versionMarks merges their results.
struct Mark {
  const char* mark;
  std::vector<const char*> words;
};

// Matched as bounded words, like the variant words.
const std::vector<Mark> kWordMarks = {
    {"live", {"unplugged", "en vivo", "ao vivo", "en directo", "tiny desk"}},
    {"sped up", {"sped up", "speed up", "spedup", "speedup", "sped-up", "speed-up"}},
    {"slowed", {"daycore", "slow version"}},
    {"nightcore", {"nightcore"}},
    {"8d", {"8d", "16d", "3d audio"}},
    {"bass boosted", {"bass boosted", "bass boost", "bassboosted", "bass-boosted"}},
    {"reverb", {"reverbed"}},
    {"pitched", {"pitched", "pitch up", "pitch down", "pitch shifted", "pitch shift"}},
    {"lofi", {"lofi", "lo-fi", "lo fi"}},
    {"remix", {"remixed", "remixes", "rmx", "rework", "reworked", "bootleg", "vip", "vip mix"}},
    {"mixed", {"mixed", "dj mix", "continuous mix"}},
    {"extended", {"extended"}},
    {"cover", {"covered", "covers", "sings", "sung by", "performed by"}},
    {"karaoke", {"sing along", "singalong", "sing-along"}},
    {"instrumental",
     {"off vocal", "off-vocal", "offvocal", "no vocals", "without vocals", "minus one",
      "backing track", "vocals removed", "type beat"}},
    {"acapella", {"a cappella", "acappella", "a capella", "vocals only", "vocal only"}},
    {"piano", {"piano"}},
    {"guitar", {"guitar"}},
    {"violin", {"violin"}},
    {"cello", {"cello"}},
    {"ukulele", {"ukulele"}},
    {"saxophone", {"saxophone", "sax"}},
    {"orchestral", {"orchestral", "orchestra", "symphonic"}},
    {"music box", {"music box"}},
    {"8-bit", {"8-bit", "8 bit", "chiptune"}},
    {"tutorial", {"tutorial", "lesson", "how to play", "playthrough", "play along", "chords"}},
    {"reaction", {"reacts", "reacting"}},
    {"male version", {"male version"}},
    {"female version", {"female version"}},
    {"tiktok", {"tiktok", "tik tok"}},
    {"demo", {"demo"}},
    {"session", {"session", "sessions"}},
    {"stripped", {"stripped", "stripped back", "stripped down"}},
    {"alternate take", {"alternate take", "alternative take", "alt take", "outtake", "rehearsal"}},
    {"re-recording", {"re-recorded", "rerecorded", "re-recording", "rerecording", "re-record"}},
    {"distorted", {"earrape", "ear rape", "distorted"}},
    {"reversed", {"reversed", "backwards"}},
    {"loop", {"1 hour", "10 hours", "hour loop", "looped"}},
    {"medley", {"medley"}},
    {"short", {"#shorts", "#short"}},
};

// Matched as plain substrings; Chinese in its simplified form, since the
// text is folded.
const std::vector<Mark> kScriptMarks = {
    {"live", {"라이브", "교차편집"}},
    {"pitched", {"降调", "升调", "变调"}},
    {"speed change", {"倍速"}},
    {"remix", {"dj版", "リミックス", "리믹스"}},
    {"instrumental", {"オフボーカル", "インスト"}},
    {"karaoke", {"カラオケ", "노래방"}},
    {"cover", {"弾いてみた", "叩いてみた", "커버"}},
    {"piano", {"ピアノ"}},
    {"acoustic", {"アコースティック"}},
    {"male version", {"男版"}},
    {"female version", {"女版"}},
};

// The variant tags that have a mark of their own.
const std::map<std::string, std::string> kVariantMarks = {
    {"live", "live"},           {"concert", "live"},        {"现场", "live"},
    {"現場", "live"},           {"演唱会", "live"},         {"演唱會", "live"},
    {"ライブ", "live"},         {"加速", "sped up"},        {"慢速", "slowed"},
    {"抖音", "tiktok"},         {"钢琴", "piano"},          {"鋼琴", "piano"},
    {"小提琴", "violin"},       {"吉他版", "guitar"},       {"伴奏", "instrumental"},
    {"纯音乐", "instrumental"}, {"純音樂", "instrumental"}, {"翻唱", "cover"},
    {"カバー", "cover"},        {"歌ってみた", "cover"},    {"男声", "male version"},
    {"男聲", "male version"},   {"女声", "female version"}, {"女聲", "female version"},
};

// "0.8x", "1.25x", "x1.5": a playback speed written as a factor.
constexpr const char16_t* kSpeedFactor =
    u"(?<![a-z0-9.])[012]\\.[0-9]{1,2}\\s?x(?![a-z0-9])|(?<![a-z0-9])x\\s?[012]\\.[0-9]{1,2}(?![0-"
    u"9])";

// "(Marlow's Version)", "(2023 Recording)": an artist's later recording of
// an earlier song, not the song's first recording.
constexpr const char16_t* kRerecording =
    u"(?<![a-z0-9])[\\p{L}]+'s version(?![a-z0-9])|(?<![a-z0-9])(?:19|20)[0-9]{2} "
    u"recording(?![a-z0-9])";

// The year may stand before or after the word, and each form captures it in a group of its own:
// "2011 remaster" fills group 1, "remastered in 2009" fills group 2. The digit guards keep a year
// from being cut out of a longer number such as 12011.
constexpr const char16_t* kRemaster =
    u"(?<![0-9])((?:19|20)[0-9]{2})\\s*(?:digital(?:ly)?\\s+)?remaster(?:ed)?(?![a-z])|"
    u"remaster(?:ed)?\\s*(?:in\\s+)?((?:19|20)[0-9]{2})(?![0-9])";

// The pattern finds a spelling and markOf tells which mark it stands for. Both are filled from
// kWordMarks in the same loop, so they must stay in step.
struct WordTable {
  Pattern pattern;
  std::map<std::u16string, std::string> markOf;  // matched text, blanks collapsed
};

const WordTable& wordTable() {
  static const WordTable table = [] {
    WordTable built;
    std::vector<std::string> alternatives;
    // The spellings of all marks go into a single pattern, so a title is scanned once instead of
    // once for each mark.
    for (const auto& [mark, words] : kWordMarks) {
      for (const char* word : words) {
        alternatives.push_back(word);
        icu::UnicodeString text = toUnicode(word);
        // Keyed by UTF-16 text, so a match can be looked up without converting it to UTF-8. A
        // spelling can lead to only one mark: listed under two, it would keep the later one.
        built.markOf[std::u16string(text.getBuffer(), text.length())] = mark;
      }
    }
    built.pattern = boundedPattern(alternatives);
    return built;
  }();
  return table;
}

icu::UnicodeString collapsedBlanks(const icu::UnicodeString& text) {
  icu::UnicodeString out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UChar32 c = text.char32At(i);
    bool blank = isWhitespace(c);
    // Drops a blank that follows another, so "sped \t up" becomes "sped up" and meets its key in
    // markOf.
    if (blank && out.endsWith(u" ")) continue;
    out.append(blank ? UChar32(u' ') : c);
  }
  return out;
}

}  // namespace

// Expects text that is already folded and lower-cased, because the tables and patterns hold
// lower-case spellings and simplified Chinese.
TagSet versionMarks(const icu::UnicodeString& lowered) {
  TagSet marks;
  for (const auto& tag : variantTags(toUtf8(lowered))) {
    auto mark = kVariantMarks.find(tag);
    // Tags listed in kVariantMarks are replaced and the others serve as their own mark: "concert"
    // becomes "live", while "remix" stays "remix".
    marks.insert(mark == kVariantMarks.end() ? tag : mark->second);
  }
  const WordTable& table = wordTable();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> words(table.pattern->matcher(lowered, status));
  // An ICU error ends the scan but keeps the marks already gathered. In "song (spedup)" the match
  // "spedup" adds the mark "sped up".
  while (U_SUCCESS(status) && words->find(status) && U_SUCCESS(status)) {
    icu::UnicodeString found = collapsedBlanks(words->group(status));
    auto mark = table.markOf.find(std::u16string(found.getBuffer(), found.length()));
    if (mark != table.markOf.end()) marks.insert(mark->second);
  }
  // These scripts are searched as substrings, so a spelling also counts when it is joined to its
  // neighbours, as in "1.5倍速", which gives "speed change".
  for (const auto& [mark, words] : kScriptMarks) {
    for (const char* word : words) {
      if (lowered.indexOf(toUnicode(word)) >= 0) marks.insert(mark);
    }
  }
  // Catches factors that no word list could hold, such as "1.25x". The first digit must be 0, 1 or
  // 2, and the look-behind keeps "10.5x" from matching through its "0.5x".
  static const Pattern speedFactor = compilePattern(icu::UnicodeString(kSpeedFactor));
  if (findsIn(*speedFactor, lowered)) marks.insert("speed change");
  // Adds the same mark as the "re-recorded" spellings, so "marlow's version" and "2023 recording"
  // compare equal to them.
  static const Pattern rerecording = compilePattern(icu::UnicodeString(kRerecording));
  if (findsIn(*rerecording, lowered)) marks.insert("re-recording");
  return marks;
}

// Works on its own copy, so the caller's set keeps its live mark. Erasing a mark that is not there
// does nothing.
TagSet withoutLive(TagSet marks) {
  marks.erase(kLiveMark);
  return marks;
}

// Only the first remaster wording with a year counts. A plain "remastered" without a year answers
// nullopt, as does an ICU error.
std::optional<int> remasterYear(const icu::UnicodeString& lowered) {
  static const Pattern remaster = compilePattern(icu::UnicodeString(kRemaster));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(remaster->matcher(lowered, status));
  if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString year = matcher->group(1, status);
  // A group that took no part in the match reads as empty, which tells that the year stood after
  // the word.
  if (year.isEmpty()) year = matcher->group(2, status);
  if (U_FAILURE(status)) return std::nullopt;
  // The pattern lets through exactly four ASCII digits beginning with 19 or 20, so the conversion
  // can neither fail nor overflow.
  return std::stoi(toUtf8(year));
}

// Answers only whether one of these wordings occurs; it adds no mark to the set from versionMarks,
// so callers have to ask for it separately.
bool saysClean(const icu::UnicodeString& lowered) {
  static const Pattern clean =
      boundedPattern({"clean", "clean version", "censored", "radio edit", "radio version"});
  return findsIn(*clean, lowered);
}

}  // namespace sondrel::finder
