/*
 * Pins down the coroutine runtime: the order in which tasks run, which thread they resume on, how
 * errors and cancellation travel, and when shared lookups are repeated. Tests that need coroutines
 * create an `AppLoop` and hand it a root coroutine, which spawns the others and awaits them before
 * its locals disappear. `yieldNow` marks the points where another task may run, so the logged
 * order is exact. Sleeps use a fake clock, except in the test that cancels a wait on the system
 * clock.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime/app_loop.h"
#include "core/runtime/blocking.h"
#include "core/runtime/clock.h"
#include "core/runtime/future.h"
#include "core/runtime/serial.h"
#include "core/runtime/shared.h"
#include "core/runtime/store.h"
#include "tests/support/fake_clock.h"

namespace sondrel {
namespace {

using testing::FakeClock;
using testing::ScopedFakeClock;

// `name` is taken by value because the coroutine still needs it after the spawning expression has
// ended. `log` is a reference and must outlive the task.
Task<void> appendSteps(std::vector<std::string>& log, std::string name, int steps) {
  for (int i = 0; i < steps; ++i) {
    log.push_back(name + std::to_string(i));
    co_await yieldNow();
  }
}

// Each step ends in a yield, which hands the loop to the other task, so the entries alternate from
// a0, b0 to a2, b2.
TEST(AppLoop, CoroutinesInterleaveOnlyAtWaits) {
  AppLoop loop;
  std::vector<std::string> log;
  loop.run([&]() -> Task<void> {
    auto a = spawn(appendSteps(log, "a", 3));
    auto b = spawn(appendSteps(log, "b", 3));
    co_await a.wait();
    co_await b.wait();
  }());
  EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));
}

TEST(AppLoop, RunRethrowsTheTaskError) {
  AppLoop loop;
  auto failing = []() -> Task<int> {
    throw std::runtime_error("boom");
    // Not reached, but it makes the lambda a coroutine. Without it the throw would happen in the
    // call `failing()` itself, before the loop had any part in it.
    co_return 1;
  };
  EXPECT_THROW(loop.run(failing()), std::runtime_error);
}

TEST(Offload, RunsOffTheAppThreadAndResumesOnIt) {
  AppLoop loop;
  // `run` drives the loop on the calling thread, so the test's own thread is the app thread.
  auto appThread = std::this_thread::get_id();
  std::thread::id workerThread;
  auto value = loop.run([&]() -> Task<int> {
    int result = co_await offload([&] {
      workerThread = std::this_thread::get_id();
      return 42;
    });
    EXPECT_EQ(std::this_thread::get_id(), appThread);
    co_return result;
  }());
  EXPECT_EQ(value, 42);
  EXPECT_NE(workerThread, appThread);
}

TEST(Offload, PassesErrorsAndNamesUnknownFailures) {
  AppLoop loop;
  auto message = [&](auto work) {
    auto attempt = [&]() -> Task<void> { co_await offload(work); };
    try {
      loop.run(attempt());
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { throw std::runtime_error("disk full"); }), "disk full");
  // An int carries no message, so the failure arrives as a standard exception with a fixed text.
  EXPECT_EQ(message([] { throw 7; }), "background task failed");
}

TEST(Sleep, CancellationReachesASleepingCoroutine) {
  AppLoop loop;
  // A clock that stands still: the 60 second sleep can end only through the cancellation.
  ScopedFakeClock clock(false);
  CancelSource source;
  bool cancelled = false;
  auto sleepUntilCancelled = [&]() -> Task<void> {
    try {
      co_await sleep(60'000, source.token());
    } catch (const Cancelled&) {
      // Caught inside the coroutine, so awaiting it below succeeds and the flag is the evidence.
      cancelled = true;
    }
  };
  loop.run([&]() -> Task<void> {
    auto sleeper = spawn(sleepUntilCancelled());
    // Lets the sleeper run up to its wait; the next line confirms that it is there before the
    // signal fires.
    co_await yieldNow();
    EXPECT_EQ(clock->pending(), 1u);
    source.cancel();
    co_await sleeper.wait();
  }());
  EXPECT_TRUE(cancelled);
}

TEST(Sleep, SystemClockWaitIsCancelledWithoutWaitingItOut) {
  // No fake clock here, so this covers the real timer. The 30 second bound is half the sleep and
  // leaves slack for a busy machine.
  AppLoop loop;
  CancelSource source;
  auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(loop.run([&]() -> Task<void> {
    auto sleeper = spawn(sleep(60'000, source.token()));
    co_await yieldNow();
    source.cancel();
    co_await sleeper.wait();
  }()),
               Cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(Sleep, FakeClockRecordsWaitsAndMovesTime) {
  AppLoop loop;
  // By default the fake clock ends each wait itself and moves the time by its length: 400 and 800
  // add up to 1200.
  ScopedFakeClock clock;
  auto before = nowMs();
  loop.run([]() -> Task<void> {
    co_await sleep(400);
    co_await sleep(800);
  }());
  EXPECT_EQ(clock->waits(), (std::vector<std::int64_t>{400, 800}));
  EXPECT_EQ(nowMs() - before, 1200);
}

TEST(Serial, RunsInCallOrderAndSurvivesAFailure) {
  AppLoop loop;
  Serial serial;
  std::vector<std::string> log;
  auto job = [&](std::string name, bool fail) -> Task<std::string> {
    log.push_back(name + " start");
    // The yields give the other jobs their chance to start. If they were not serialized, their
    // "start" entries would fall between this job's two lines.
    co_await yieldNow();
    co_await yieldNow();
    log.push_back(name + " end");
    if (fail) throw std::runtime_error(name + " failed");
    co_return name;
  };
  std::vector<std::string> outcomes;
  loop.run([&]() -> Task<void> {
    std::vector<Future<std::string>> runs;
    for (auto [name, fail] : {std::pair{"a", false}, {"b", true}, {"c", false}})
      runs.push_back(spawn(serial.run([&job, name = std::string(name), fail = fail] { return job(name, fail); })));
    for (auto& run : runs) {
      // Caught for each run, so the failure of "b" becomes an entry and "c" is still awaited.
      try {
        outcomes.push_back(co_await run.wait());
      } catch (const std::exception& error) {
        outcomes.push_back(error.what());
      }
    }
  }());
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "a end", "b start", "b end", "c start",
                                           "c end"}));
  EXPECT_EQ(outcomes, (std::vector<std::string>{"a", "b failed", "c"}));
}

TEST(Shared, ConcurrentCallersJoinOneLookup) {
  AppLoop loop;
  Shared<std::string, int> shared;
  int lookups = 0;
  auto lookup = [&]() -> Task<int> {
    ++lookups;
    // Keeps the first lookup unsettled while the second caller asks, so that the two share it. The
    // third call comes after it has settled, which makes two lookups in all.
    co_await yieldNow();
    co_return 7;
  };
  loop.run([&]() -> Task<void> {
    auto first = spawn(shared.get("k", lookup));
    auto second = spawn(shared.get("k", lookup));
    EXPECT_EQ(co_await first.wait(), 7);
    EXPECT_EQ(co_await second.wait(), 7);
    // Settled and not kept: the next call looks up again.
    EXPECT_EQ(co_await shared.get("k", lookup), 7);
  }());
  EXPECT_EQ(lookups, 2);
}

// These lookups settle without ever suspending. The second call must get its own answer and not a
// leftover of the first.
TEST(Shared, ALookupThatNeverWaitsAnswersItsOwnResult) {
  AppLoop loop;
  Shared<std::string, std::optional<std::string>> shared;
  auto lookup = [](std::string text) {
    return [text]() -> Task<std::optional<std::string>> { co_return text; };
  };
  EXPECT_EQ(loop.run(shared.get("k", lookup("first"))), "first");
  EXPECT_EQ(loop.run(shared.get("k", lookup("second"))), "second");
}

TEST(Shared, KeepsWhatTheCallSiteAsksFor) {
  struct Case {
    KeepResults keep;
    bool failing;
    int expectedLookups;
  };
  // Each row asks twice for the same key. One lookup means the first outcome was kept, which under
  // `KeepResults::all` includes a failure; two means it was dropped.
  for (auto [keep, failing, expected] : {Case{KeepResults::successes, false, 1},
                                         Case{KeepResults::successes, true, 2},
                                         Case{KeepResults::all, true, 1},
                                         Case{KeepResults::none, false, 2}}) {
    AppLoop loop;
    Shared<int, int> shared(keep);
    int lookups = 0;
    auto lookup = [&]() -> Task<int> {
      ++lookups;
      co_await yieldNow();
      if (failing) throw std::runtime_error("offline");
      co_return 1;
    };
    for (int call = 0; call < 2; ++call) {
      // The failure is expected; only the number of lookups counts.
      try {
        loop.run(shared.get(1, lookup));
      } catch (const std::runtime_error&) {
      }
    }
    EXPECT_EQ(lookups, expected) << "keep " << static_cast<int>(keep) << " failing " << failing;
  }
}

TEST(Store, VersionMovesAndListenersHearEveryChange) {
  Store<int> store(1);
  std::vector<std::pair<int, std::uint64_t>> heard;
  auto unsubscribe = store.subscribe([&](const int& value, std::uint64_t version) {
    heard.emplace_back(value, version);
  });
  store.set(5);
  store.update([](int& value) { value += 1; });
  unsubscribe();
  store.set(9);
  // Versions start at 0, so the first change is heard as 1. The last `set` comes after
  // unsubscribing: nobody hears it, yet it still raises the version to 3.
  EXPECT_EQ(heard, (std::vector<std::pair<int, std::uint64_t>>{{5, 1}, {6, 2}}));
  EXPECT_EQ(store.version(), 3u);
}

TEST(Cancel, CallbacksRunOnceAndLateOnesAtOnce) {
  CancelSource source;
  int calls = 0;
  auto registration = source.token().onCancel([&] { ++calls; });
  auto detached = source.token().onCancel([&] { calls += 100; });
  // Had the detached callback run, `calls` would be 101 and not 1.
  detached.detach();
  source.cancel();
  source.cancel();
  EXPECT_EQ(calls, 1);
  // On a signal that has already fired, the callback runs during registration.
  auto late = source.token().onCancel([&] { ++calls; });
  EXPECT_EQ(calls, 2);
  EXPECT_THROW(source.token().throwIfFired(), Cancelled);
  // A token made without a source counts as not fired.
  EXPECT_FALSE(CancelToken().fired());
}

}  // namespace
}  // namespace sondrel
