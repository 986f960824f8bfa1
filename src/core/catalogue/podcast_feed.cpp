/*
 * Parses feed text into a pugixml tree, collects its item elements and builds a Track from each
 * one that has a usable audio file. Fields are looked up among an item's direct children by local
 * name, and whatever the item lacks falls back to the show's details or stays without a value. The
 * filter on audio URLs runs before an id is given out, because ids count the episodes kept so far.
 * Both tree walks use an explicit stack and push siblings last to first, so that popping restores
 * document order.
 */
#include "core/catalogue/podcast_feed.h"

#include <cstring>
#include <pugixml.hpp>
#include <unordered_set>

#include "core/catalogue/feed_fields.h"
#include "core/catalogue/safe_name.h"

namespace sondrel::catalogue {
namespace {

// Applies to the cleaned title alone; the extension is appended afterwards and comes on top of it.
constexpr int kEpisodeNameLimit = 140;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The view points into the document's own memory, so it must not outlive the document. A name
// without a prefix comes back whole.
std::string_view localName(const pugi::xml_node& node) {
  std::string_view name = node.name();
  auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Feeds mix namespaces freely ("itunes:duration", "media:image"), so children
// are found by local name only.
pugi::xml_node child(const pugi::xml_node& parent, std::string_view name) {
  // The first match wins, whatever its prefix: an "itunes:title" placed before "title" is the one
  // returned. Without a match the null node comes back, and pugixml reads its attributes and
  // children as empty, which lets callers chain calls unchecked.
  for (auto node : parent.children()) {
    if (node.type() == pugi::node_element && sameIgnoringCase(localName(node), name)) return node;
  }
  return {};
}

// The text inside the node, markup left out, in document order. Walked with
// a stack of its own: a feed may nest elements deeper than the call stack goes.
std::string textOfNode(const pugi::xml_node& node) {
  std::string out;
  std::vector<pugi::xml_node> stack;
  // For "x<b>y</b>z" the stack pops x, then b, whose y is pushed and popped before z, giving
  // "xyz".
  for (auto part = node.last_child(); part; part = part.previous_sibling()) stack.push_back(part);
  while (!stack.empty()) {
    auto part = stack.back();
    stack.pop_back();
    if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) {
      out += part.value();
    } else if (part.type() == pugi::node_element) {
      for (auto inner = part.last_child(); inner; inner = inner.previous_sibling()) {
        stack.push_back(inner);
      }
    }
  }
  return out;
}

std::string trimmed(std::string text) {
  const char* blanks = " \t\r\n\f\v";
  auto start = text.find_first_not_of(blanks);
  if (start == std::string::npos) return "";
  auto end = text.find_last_not_of(blanks);
  return text.substr(start, end - start + 1);
}

bool isHttpUrl(std::string_view url) {
  return url.rfind("http:", 0) == 0 || url.rfind("https:", 0) == 0;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char byte : text) {
    // Continuation bytes (10xxxxxx) add nothing, so each character counts once, at its lead byte.
    // A lead byte from 0xF0 up starts a four-byte character, which takes a surrogate pair in
    // UTF-16: "é" counts 1, an emoji such as U+1F600 counts 2.
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Every element named "item", in document order.
std::vector<pugi::xml_node> items(const pugi::xml_document& document) {
  std::vector<pugi::xml_node> found;
  std::vector<pugi::xml_node> stack;
  for (auto node = document.last_child(); node; node = node.previous_sibling()) {
    stack.push_back(node);
  }
  while (!stack.empty()) {
    auto node = stack.back();
    stack.pop_back();
    if (node.type() != pugi::node_element) continue;
    // Unlike child(), this comparison is case-sensitive and accepts no namespace prefix.
    if (std::strcmp(node.name(), "item") == 0) found.push_back(node);
    for (auto inner = node.last_child(); inner; inner = inner.previous_sibling()) {
      stack.push_back(inner);
    }
  }
  return found;
}

}  // namespace

std::string episodeId(const std::string& collectionId, std::size_t position,
                      std::string_view audioUrl) {
  return "pod:" + collectionId + ":" + std::to_string(position) + ":" +
         std::to_string(utf16Length(audioUrl));
}

std::vector<Track> readFeedEpisodes(std::string_view feedText, const FeedShow& show) {
  pugi::xml_document document;
  auto parsed = document.load_buffer(feedText.data(), feedText.size());
  if (!parsed) return {};
  std::vector<Track> episodes;
  std::unordered_set<std::string> seenUrls;
  for (const auto& item : items(document)) {
    auto enclosure = child(item, "enclosure");
    std::string url = enclosure.attribute("url").value();
    // The insert stands last so that only URLs that passed the other tests are remembered. Of
    // several items with one URL, the first is kept.
    if (url.empty() || !isHttpUrl(url) || !seenUrls.insert(url).second) continue;

    Track episode;
    // The size before the push is the position, so skipped items leave no gaps: if the second of
    // three items is dropped, the third gets position 1.
    episode.id = episodeId(show.collectionId, episodes.size(), url);
    episode.title = trimmed(textOfNode(child(item, "title")));
    if (episode.title.empty()) episode.title = "Untitled episode";
    episode.date = feedDate(textOfNode(child(item, "pubDate")));
    // The artist line shows the episode's date when one could be read, and the show's artist
    // otherwise.
    episode.artists.push_back(ArtistRef{episode.date.value_or(show.artist), std::nullopt});
    episode.album = show.album;
    episode.durationMs = clockDurationMs(textOfNode(child(item, "duration")));
    std::string image = child(item, "image").attribute("href").value();
    episode.cover = image.empty() ? show.artwork : std::optional<std::string>(image);
    episode.direct = DirectFile{url, safeName(episode.title, kEpisodeNameLimit) +
                                         guessExtension(url, enclosure.attribute("type").value())};
    episodes.push_back(std::move(episode));
  }
  return episodes;
}

}  // namespace sondrel::catalogue
