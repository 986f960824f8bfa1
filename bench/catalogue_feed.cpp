// How long reading a long podcast feed takes: 5,000 episodes, parsed and
// turned into episode tracks, as opening such a show does.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/catalogue/podcast_feed.h"
#include "tests/support/generated_feed.h"

int main() {
  using namespace sondrel;
  const auto feed = testing::generatedFeed(5000);
  const catalogue::FeedShow show{"42", "Generated", "Host", "https://img.example.com/show.jpg"};
  std::vector<double> runs;
  std::size_t episodes = 0;
  for (int run = 0; run < 15; ++run) {
    auto start = std::chrono::steady_clock::now();
    episodes = catalogue::readFeedEpisodes(feed, show).size();
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    runs.push_back(spent.count());
  }
  std::sort(runs.begin(), runs.end());
  std::printf("feed of %zu bytes, %zu episodes: median %.1f ms, best %.1f ms, worst %.1f ms\n",
              feed.size(), episodes, runs[runs.size() / 2], runs.front(), runs.back());
  return episodes == 5000 ? 0 : 1;
}
