// queue.json as a crash, another program or a user may have left it, read
// the way a start restores the queue: every record read back is written out
// and read again unchanged.

#include "core/catalogue/records.h"
#include "core/pipeline/queue_records.h"
#include "core/runtime/json_path.h"
#include "core/runtime/json_text.h"
#include "tests/fuzz/fuzz_check.h"

using namespace sondrel;
using namespace sondrel::pipeline;
using sondrel::fuzz::require;

namespace {

template <class T>
void checkRoundTrip(const Json& list) {
  for (const T& record : catalogue::listFromJson<T>(list)) {
    const Json written(record);
    const Json again = parseJson(dumpJson(written));
    require(again == written, "a record survives writing as text");
    require(Json(again.get<T>()) == written, "a record written reads back the same");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As the state file is loaded: unordered objects, bounded nesting.
  const Json state(parsePlainJson(sondrel::fuzz::textOf(data, size)));
  if (!state.is_object()) return 0;
  checkRoundTrip<Batch>(jsonAt(state, "batches"));
  checkRoundTrip<QueueItem>(jsonAt(state, "items"));
  return 0;
}
