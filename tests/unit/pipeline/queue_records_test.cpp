// queue.json as another program or a hand may have left it: a number that
// its field's integer type cannot hold reads as no value (converting it was
// undefined behaviour).

#include "core/pipeline/queue_records.h"

#include <gtest/gtest.h>

#include "core/pipeline/queue_pause.h"

namespace sondrel::pipeline {
namespace {

TEST(QueueRecords, ANumberItsFieldCannotHoldReadsAsMissing) {
  // Each lies outside a signed 64-bit integer, whose limit is about 9.22e18. The last is the
  // largest unsigned 64-bit value, which Json keeps as an integer, so the range check must cover
  // integers as well as floating-point numbers.
  const std::vector<Json> tooLarge = {2.01e19, -2.01e19, 1e300, Json(18446744073709551615ull)};
  // Too large for an int only.
  const std::vector<Json> beyondInt = {3e9, Json(3000000000ll), -3e9};
  // A plain field such as createdAt falls back to 0, while an optional one is left empty.
  for (const Json& value : tooLarge) {
    SCOPED_TRACE(value.dump());
    Batch batch = Json{{"id", "b"}, {"createdAt", value}}.get<Batch>();
    EXPECT_EQ(batch.createdAt, 0);
    QueueItem item = Json{{"key", "b:t"},
                          {"track", {{"id", "t"}, {"durationMs", value}, {"playcount", value}}},
                          {"sourceBitrate", value},
                          {"candidates", {{{"url", "u"}, {"duration", value}, {"views", value}}}}}
                         .get<QueueItem>();
    EXPECT_FALSE(item.track.durationMs);
    EXPECT_FALSE(item.track.playcount);
    EXPECT_FALSE(item.sourceBitrate);
    // front() below needs a candidate, so the test stops here if the list was lost.
    ASSERT_TRUE(item.candidates && item.candidates->size() == 1);
    EXPECT_FALSE(item.candidates->front().duration);
    EXPECT_FALSE(item.candidates->front().views);
  }
  // The int fields must refuse both lists: 3e9 fits in 64 bits but is past 2,147,483,647, the
  // largest 32-bit int.
  for (const auto& values : {tooLarge, beyondInt}) {
    for (const Json& value : values) {
      SCOPED_TRACE(value.dump());
      QueueItem item = Json{{"key", "b:t"},
                            {"index", value},
                            {"number", value},
                            {"progress", value},
                            {"attempts", value},
                            {"sourceRate", value},
                            {"track",
                             {{"id", "t"},
                              {"trackNumber", value},
                              {"discNumber", value},
                              {"tracksCount", value},
                              {"year", value}}},
                            {"candidates", {{{"url", "u"}, {"rank", value}}}}}
                           .get<QueueItem>();
      EXPECT_EQ(item.index, 0);
      EXPECT_FALSE(item.number);
      EXPECT_EQ(item.progress, 0);
      EXPECT_EQ(item.attempts, 0);
      EXPECT_FALSE(item.sourceRate);
      EXPECT_FALSE(item.track.trackNumber);
      EXPECT_FALSE(item.track.discNumber);
      EXPECT_FALSE(item.track.tracksCount);
      EXPECT_FALSE(item.track.year);
      EXPECT_EQ(item.candidates->front().rank, 0);
    }
  }
  // A rate limit whose end cannot be held reads as no hold at all, rather than as one that ends at
  // 0.
  const Json held{{"reason", "rate_limited"}, {"until", Json(18446744073709551615ull)}};
  EXPECT_FALSE(pauseFromJson(held));
  EXPECT_EQ(pauseFromJson({{"reason", "rate_limited"}, {"until", 5}})->until, 5);
  // What fits stays, a fraction cut off.
  QueueItem fits = Json{{"key", "b:t"}, {"index", 7.9}, {"sourceBitrate", 3e9}}.get<QueueItem>();
  EXPECT_EQ(fits.index, 7);
  // Past the limit of a 32-bit int, so this field has to be wider; that is why beyondInt is not
  // tried on it above.
  EXPECT_EQ(fits.sourceBitrate, 3'000'000'000);
}

}  // namespace
}  // namespace sondrel::pipeline
