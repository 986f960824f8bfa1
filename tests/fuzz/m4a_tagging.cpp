// A downloaded M4A through the box walker and the retagger: whatever the
// boxes say, tagging either answers a file or raises the damaged-file error,
// and a file we tagged can be tagged again.

#include "core/media/mp4_boxes.h"
#include "core/media/mp4_tagging.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/tag_sample.h"

using namespace sondrel::media;
using sondrel::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes file(data, data + size);
  if (!isMp4(file)) return 0;
  const TagRecord tags = sondrel::fuzz::fullTags();
  Bytes tagged;
  try {
    tagged = tagMp4(file, tags);
  } catch (const Mp4Error&) {
    return 0;
  }
  require(isMp4(tagged), "a tagged file is still an MP4 file");
  try {
    const Bytes again = tagMp4(tagged, tags);
    require(again == tagged, "tagging a tagged file again changes nothing");
  } catch (const Mp4Error&) {
    require(false, "a file we tagged can be tagged again");
  }
  return 0;
}
