/*
 * Publishes numbered events and reads them back by the last id a reader has seen. The tests cover
 * a short backlog that drops old events, waits ended by another thread, and a store whose changes
 * are published until the subscription is stopped.
 */
#include "core/app/event_hub.h"

#include <gtest/gtest.h>

#include <thread>

namespace sondrel::app {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint64_t> ids(const EventHub::Batch& batch) {
  std::vector<std::uint64_t> out;
  for (const auto& event : batch.events) out.push_back(event.id);
  return out;
}

TEST(EventHub, ResumesAfterTheLastSeenEventAndTellsWhenTheBacklogLostSome) {
  // With room for three, publishing ids 1 to 5 leaves 3, 4 and 5. A reader at 3 has lost nothing,
  // while one at 1 has missed 2.
  EventHub hub(3);
  for (int i = 1; i <= 5; ++i) hub.publish("queue", Json{{"version", i}});
  EXPECT_EQ(hub.lastId(), 5u);

  auto resumed = hub.waitAfter(3, 0ms);
  EXPECT_EQ(ids(resumed), (std::vector<std::uint64_t>{4, 5}));
  EXPECT_FALSE(resumed.missed);
  EXPECT_EQ(resumed.events[0].name, "queue");
  EXPECT_EQ(resumed.events[0].data, R"({"version":4})");

  auto late = hub.waitAfter(1, 0ms);  // 2 was dropped
  EXPECT_TRUE(late.missed);
  EXPECT_EQ(ids(late), (std::vector<std::uint64_t>{3, 4, 5}));

  EXPECT_TRUE(hub.waitAfter(5, 0ms).events.empty());
}

TEST(EventHub, WakesWaitersOnPublishAndOnClose) {
  EventHub hub;
  std::thread publisher([&] {
    std::this_thread::sleep_for(20ms);
    hub.publish("notice", Json{{"message", "hi"}});
  });
  // Ten seconds is only a ceiling. An event published before the wait begins would still be
  // returned, since its id is above 0.
  auto batch = hub.waitAfter(0, 10s);
  publisher.join();
  EXPECT_EQ(ids(batch), (std::vector<std::uint64_t>{1}));

  std::thread closer([&] {
    std::this_thread::sleep_for(20ms);
    hub.close();
  });
  EXPECT_TRUE(hub.waitAfter(1, 10s).closed);
  closer.join();
}

TEST(EventHub, PublishesEveryStoreChangeWithItsVersion) {
  EventHub hub;
  Store<int> store(0);
  auto stop = publishStore(hub, "settings", store, [](int v) { return Json{{"n", v}}; });
  store.set(7);
  stop();
  store.set(8);
  // The starting value 0 and the change made after stop() are both absent, so the one event is the
  // store's version 1.
  auto batch = hub.waitAfter(0, 0ms);
  ASSERT_EQ(batch.events.size(), 1u);
  EXPECT_EQ(batch.events[0].data, R"({"version":1,"value":{"n":7}})");
}

}  // namespace
}  // namespace sondrel::app
