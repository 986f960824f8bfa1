#pragma once
// Runs jobs one at a time in call order. A failed job fails only its caller;
// the next job still runs.

#include <functional>

#include "core/runtime/future.h"

namespace sondrel {

class Serial {
 public:
  Serial() { tail_.resolve(); }

  template <class F>
  auto run(F job) -> decltype(job()) {
    Future<void> previous = tail_;
    Future<void> mine;
    tail_ = mine;
    // Resolving from a destructor also releases the chain when the job throws.
    struct Release {
      Future<void> future;
      ~Release() { future.resolve(); }
    } release{mine};
    co_await previous.wait();
    co_return co_await job();
  }

  // True while a job runs or waits.
  bool busy() const { return !tail_.settled(); }

 private:
  Future<void> tail_;
};

}  // namespace sondrel
