/*
 * Finds the variant words in a title and judges which of them a candidate carries beyond the
 * track's own. A title is lower-cased, has the artists' names blanked out if asked, and then goes
 * through one compiled pattern for the bounded words and a substring scan for the CJK ones. The
 * tags are the listed words themselves, so judgeTags can compare two titles by plain set lookups.
 */
#include "core/finder/variant_tags.h"

#include <algorithm>

#include "core/finder/artist_pattern.h"
#include "core/finder/bounded_pattern.h"
#include "core/finder/unicode_text.h"

namespace sondrel::finder {

const std::vector<std::string> VARIANT_WORDS = {"remix",
                                                "cover",
                                                "live",
                                                "acoustic",
                                                "instrumental",
                                                "karaoke",
                                                "reverb",
                                                "slowed",
                                                "acapella",
                                                "concert",
                                                "reaction",
                                                "mashup",
                                                "parody",
                                                "made popular by",
                                                "in the style of",
                                                "originally performed",
                                                "tribute"};

// The text is only lower-cased here, not folded, so simplified and traditional spellings are both
// listed.
const std::vector<std::string> CJK_VARIANT_WORDS = {
    "翻唱", "现场",   "現場", "演唱会", "演唱會", "伴奏",   "纯音乐", "純音樂",    "钢琴",
    "鋼琴", "吉他版", "二胡", "小提琴", "戏腔",   "戲腔",   "男声",   "男聲",      "女声",
    "女聲", "合唱",   "抖音", "慢速",   "加速",   "カバー", "ライブ", "歌ってみた"};

// Spellings must equal those in the two lists above, because judgeTags compares whole strings.
const std::vector<std::string> LIVE_WORDS = {"live",   "concert", "现场",  "現場",
                                             "演唱会", "演唱會",  "ライブ"};

namespace {

// Collapses every whitespace run to one blank.
icu::UnicodeString collapseWhitespace(const icu::UnicodeString& text) {
  // Makes a match equal its listed form: "made   popular by" becomes "made popular by".
  icu::UnicodeString out;
  bool inRun = false;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UChar32 c = text.char32At(i);
    if (isWhitespace(c)) {
      if (!inRun) out.append(u' ');
      inRun = true;
    } else {
      out.append(c);
      inRun = false;
    }
  }
  return out;
}

// Converted once, on first use. The order follows CJK_VARIANT_WORDS, and tagsOfLowered relies on
// equal indexes in both lists.
const std::vector<icu::UnicodeString>& cjkWords() {
  static const std::vector<icu::UnicodeString> words = [] {
    std::vector<icu::UnicodeString> out;
    for (const auto& word : CJK_VARIANT_WORDS) out.push_back(toUnicode(word));
    return out;
  }();
  return words;
}

TagSet tagsOfLowered(const icu::UnicodeString& lowered) {
  static const Pattern variantPattern = boundedPattern(VARIANT_WORDS);
  TagSet tags;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(variantPattern->matcher(lowered, status));
  // The status is tested before the matcher is used, and an ICU error ends the scan with the tags
  // found so far.
  while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
    // The look-behind form never includes a boundary character in the match.
    tags.insert(toUtf8(collapseWhitespace(matcher->group(status))));
  }
  for (std::size_t i = 0; i < cjkWords().size(); ++i) {
    if (lowered.indexOf(cjkWords()[i]) >= 0) tags.insert(CJK_VARIANT_WORDS[i]);
  }
  return tags;
}

}  // namespace

TagSet variantTags(const std::string& text) {
  return tagsOfLowered(lowerCase(toUnicode(text)));
}

TagSet variantTagsExcluding(const std::string& title, const std::vector<std::string>& artists) {
  icu::UnicodeString lowered = lowerCase(toUnicode(title));
  for (const auto& name : artists) {
    // Names are blanked one after another in the same lowered title; a name that yields no pattern
    // is skipped.
    if (auto pattern = artistPattern(name)) lowered = pattern->blankOut(lowered);
  }
  return tagsOfLowered(lowered);
}

// With no tags on the track, "Song (Live Cover)" gives live = true and extra = {"cover"} when
// allowLive is set; without it both tags land in extra.
TagJudgement judgeTags(const TagSet& trackTags, const std::string& candidateTitle,
                       const std::vector<std::string>& artists, bool allowLive) {
  TagJudgement judgement;
  for (const auto& tag : variantTagsExcluding(candidateTitle, artists)) {
    // Equality is by word, not by meaning: a track tagged "live" does not excuse a candidate's
    // "concert".
    if (trackTags.contains(tag)) continue;
    if (allowLive && std::find(LIVE_WORDS.begin(), LIVE_WORDS.end(), tag) != LIVE_WORDS.end()) {
      judgement.live = true;
      continue;
    }
    judgement.extra.insert(tag);
  }
  return judgement;
}

}  // namespace sondrel::finder
