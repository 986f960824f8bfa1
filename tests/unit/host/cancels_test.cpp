/*
 * Checks a registry that ties a job id to the receiver registered last: a cancel fires that
 * receiver's signal once and answers whether it did, and a replaced receiver sees its signal
 * dropped instead.
 */
#include "host/cancels.h"

#include <gtest/gtest.h>

namespace sondrel {
namespace {

TEST(Cancels, CancelFiresALiveJobOnce) {
  Cancels cancels;
  auto receiver = cancels.registerJob("run-1-1");
  bool ended = false;
  receiver.signal().onEnd([&] { ended = true; });
  EXPECT_TRUE(cancels.cancel("run-1-1"));
  EXPECT_TRUE(ended);
  EXPECT_TRUE(receiver.signal().fired());
  EXPECT_FALSE(cancels.cancel("run-1-1"));
  EXPECT_FALSE(cancels.cancel("unknown"));
}

TEST(Cancels, RegisteringAnIdAgainDropsTheOldSignalUnfired) {
  Cancels cancels;
  auto first = cancels.registerJob("dl-1-1");
  auto second = cancels.registerJob("dl-1-1");
  EXPECT_TRUE(first.signal().dropped());
  EXPECT_FALSE(first.signal().fired());
  // The first job ending must not remove the second job's entry.
  cancels.unregisterJob("dl-1-1", first);
  // True shows that the entry still belongs to second.
  EXPECT_TRUE(cancels.cancel("dl-1-1"));
  EXPECT_TRUE(second.signal().fired());
}

TEST(Cancels, AJobThatStoppedListeningAnswersFalse) {
  Cancels cancels;
  { auto receiver = cancels.registerJob("run-2-2"); }
  // The receiver ended with its scope, so nobody is left to cancel.
  EXPECT_FALSE(cancels.cancel("run-2-2"));
}

}  // namespace
}  // namespace sondrel
