/*
 * Checks MP4 tagging at two levels: exact bytes for small files assembled in memory, and real
 * ffmpeg files that must still decode to the same audio. The small helpers build big-endian fields
 * and boxes, so a test can state the whole expected file and compare it in one step. The central
 * concern is that replacing udta resizes the movie header, which moves whatever follows it and
 * makes absolute file offsets stale. offsetFile builds matching input and expected files for that
 * case, and the parameterised test repeats it on three real layouts.
 */
#include "core/media/mp4_tagging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/temp_folder.h"
#include "tests/unit/media/format_tools.h"
#include "tests/unit/media/tag_fixtures.h"

namespace sondrel::media {
namespace {

using testing::TempFolder;

// A literal arrives as a plain pointer, so its bytes end at the first NUL; runs of zeros need
// Bytes(n, 0) instead.
Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// Keeps the low 32 bits of a wider value, which u64 relies on for its second half.
Bytes u32(std::uint64_t v) {
  Bytes out;
  appendU32BE(out, static_cast<std::uint32_t>(v));
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) appendBytes(out, part);
  return out;
}

Bytes u64(std::uint64_t v) {
  return concat({u32(v >> 32), u32(v)});
}

std::size_t count(const Bytes& haystack, std::string_view needle) {
  std::size_t found = 0;
  for (auto at = haystack.begin();
       (at = std::search(at, haystack.end(), needle.begin(), needle.end())) != haystack.end();
       ++at) {
    ++found;
  }
  return found;
}

// The data atom's type code and payload of the first item `name` in `udta`.
std::pair<std::uint32_t, Bytes> item(const Bytes& udta, std::string_view name) {
  // This is a plain byte search, not a walk of the tree, so the name must not occur earlier in
  // some payload. A missing item comes back as type 0 with no bytes.
  const auto at = std::search(udta.begin(), udta.end(), name.begin(), name.end());
  if (at == udta.end()) return {0, {}};
  const std::size_t p = at - udta.begin() + 4;  // the data atom
  const auto size = readBE(udta.data() + p, 4);
  // From p the data atom holds its size, the word "data", the type code at 8 and four more bytes,
  // so the payload starts at 16 and runs to the atom's size.
  return {static_cast<std::uint32_t>(readBE(udta.data() + p + 8, 4)),
          Bytes(udta.begin() + p + 16, udta.begin() + p + size)};
}

const Bytes kFtyp = box("ftyp", {text("M4A "), u32(0), text("isomM4A ")});

// A movie header holding `depth` track boxes, each inside the one before.
Bytes nestedMoov(std::size_t depth) {
  // Sizes are computed from the outside in, so the bytes are appended once rather than copied
  // again at each level. With depth 2 and the 16-byte stco, moov is 40 bytes, the outer trak 32
  // and the inner one 24.
  const Bytes inner = box("stco", {u32(0), u32(0)});
  Bytes out = concat({u32(8 + depth * 8 + inner.size()), text("moov")});
  for (std::size_t level = 0; level < depth; ++level) {
    appendBytes(out, concat({u32((depth - level) * 8 + inner.size()), text("trak")}));
  }
  appendBytes(out, inner);
  return out;
}

TEST(Mp4Tagging, RecognisesMp4Files) {
  EXPECT_TRUE(isMp4(concat({kFtyp})));
  EXPECT_FALSE(isMp4(Bytes(kFtyp.begin(), kFtyp.begin() + 12)));  // 12 bytes are not enough
  EXPECT_FALSE(isMp4(text("ID3\x03\0\0\0\0\0\0\0\0\0\0")));
  EXPECT_FALSE(isMp4({}));
}

TEST(Mp4Tagging, EmptyRecordGivesTheBareTree) {
  // The sizes nest: hdlr is 8 + 8 + 8 + 9 = 33, meta is 8 + 4 + 33 + 8 = 53, and udta is 8 + 53 =
  // 61. An empty ilst is still written.
  const Bytes expected = concat({
      u32(61),
      text("udta"),
      u32(53),
      text("meta"),
      u32(0),
      u32(33),
      text("hdlr"),
      Bytes(8, 0),
      text("mdirappl"),
      Bytes(9, 0),
      u32(8),
      text("ilst"),
  });
  EXPECT_EQ(buildUdta({}), expected);
}

TEST(Mp4Tagging, TrackAndDiscNumbers) {
  struct Case {
    std::string track, disc;
    Bytes trkn, disk;  // empty: no item
  };
  // The number sits in bytes 2 and 3 and the total in bytes 4 and 5. Values keep their low 16
  // bits: 70000 - 65536 = 4464, which is 0x1170, and 65537 becomes 1. An unreadable total becomes
  // 0, while a zero or unreadable number drops the whole item even when a total is given.
  const Case cases[] = {
      {"7", "2", {0, 0, 0, 7, 0, 0, 0, 0}, {0, 0, 0, 2, 0, 0}},
      {"7/12", "1", {0, 0, 0, 7, 0, 12, 0, 0}, {0, 0, 0, 1, 0, 0}},
      {"7/x", "", {0, 0, 0, 7, 0, 0, 0, 0}, {}},
      {"0/12", "0", {}, {}},
      {"x/12", "x", {}, {}},
      {"70000/65537", "65538", {0, 0, 0x11, 0x70, 0, 1, 0, 0}, {0, 0, 0, 2, 0, 0}},
  };
  for (const auto& c : cases) {
    TagRecord tags;
    tags.track = c.track;
    tags.disc = c.disc;
    const Bytes udta = buildUdta(tags);
    const auto [trknType, trkn] = item(udta, "trkn");
    const auto [diskType, disk] = item(udta, "disk");
    EXPECT_EQ(trkn, c.trkn) << c.track;
    EXPECT_EQ(disk, c.disk) << c.disc;
    // For an absent item the type is only the 0 that item returns by default, so checking it would
    // prove nothing.
    if (!c.trkn.empty()) EXPECT_EQ(trknType, 0u);
  }
}

TEST(Mp4Tagging, CoverTypeCodesAndTheIsrcItem) {
  // PNG has its own code, and WebP shares the one used for JPEG.
  const std::pair<const char*, std::uint32_t> covers[] = {
      {"image/png", 14}, {"image/jpeg", 13}, {"image/webp", 13}};
  for (const auto& [mime, code] : covers) {
    TagRecord tags;
    tags.cover = CoverImage{mime, {1, 2, 3}};
    EXPECT_EQ(item(buildUdta(tags), "covr"), std::make_pair(code, Bytes{1, 2, 3})) << mime;
  }
  TagRecord tags;
  tags.isrc = "GBAYE0601690";
  const Bytes udta = buildUdta(tags);
  // The parts add up to 80 bytes: 8 for the outer header, mean 8 + 4 + 16 = 28, name 8 + 4 + 4 =
  // 16, and data 16 + 12 = 28.
  const Bytes freeform = concat({
      u32(8 + 28 + 16 + 28),
      text("----"),
      u32(28),
      text("mean"),
      u32(0),
      text("com.apple.iTunes"),
      u32(16),
      text("name"),
      u32(0),
      text("ISRC"),
      u32(28),
      text("data"),
      u32(1),
      u32(0),
      text("GBAYE0601690"),
  });
  // Comparing the tail also pins the ISRC item as the last thing in udta.
  EXPECT_EQ(Bytes(udta.end() - freeform.size(), udta.end()), freeform);
}

TEST(Mp4Tagging, RejectsDamagedFilesAndFilesWithoutMovieHeader) {
  const Bytes moov = box("moov", {box("mvhd", {Bytes(100, 0)})});
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  // Each file breaks one rule. The box past the end claims 50 bytes where 18 remain, a 64-bit size
  // of 12 is smaller than its own 16-byte header, the trak claims 40 bytes inside a moov with room
  // for 12, and the stco announces 5 entries but holds one.
  const Case cases[] = {
      {"no moov", concat({kFtyp, box("mdat", {Bytes(20, 1)})}), kMp4NoMovieHeader},
      {"size below header", concat({kFtyp, u32(4), text("free"), moov}), kMp4Damaged},
      {"box past the end", concat({kFtyp, moov, u32(50), text("mdat"), Bytes(10, 0)}), kMp4Damaged},
      {"64-bit size below 16", concat({kFtyp, u32(1), text("mdat"), u64(12), moov}), kMp4Damaged},
      {"damaged child of moov",
       concat({kFtyp, u32(8 + 12), text("moov"), u32(40), text("trak"), Bytes(4, 0)}), kMp4Damaged},
      {"chunk offsets past their box",
       concat({kFtyp, box("moov", {box("trak", {box("stco", {u32(0), u32(5), u32(100)})})})}),
       kMp4Damaged},
      // Under a megabyte, and used to exhaust the stack.
      {"containers nested a hundred thousand deep", concat({kFtyp, nestedMoov(100000)}),
       kMp4Damaged},
      {"a million and one empty boxes", [] {
         Bytes file = kFtyp;
         // Each box is valid by itself, so it is their number that must be refused. The file has
         // no moov either, yet the expected message is the one for damage.
         for (int i = 0; i <= 1'000'000; ++i) appendBytes(file, concat({u32(8), text("free")}));
         return file;
       }(),
       kMp4Damaged},
  };
  for (const auto& c : cases) {
    try {
      tagMp4(c.file, fullTags());
      // A call that returns normally would otherwise pass unnoticed.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Mp4Error& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

TEST(Mp4Tagging, ReadsSixtyFourBitSizesAndIgnoresATrailingScrap) {
  TagRecord tags;
  tags.title = "Song";
  // A size of 1 means the real size follows the type as 64 bits; here it is 22, a 16-byte header
  // and 6 bytes of content.
  const Bytes mdat = concat({u32(1), text("mdat"), u64(16 + 6), Bytes(6, 9)});
  const Bytes moov = box("moov", {box("mvhd", {Bytes(100, 0)})});
  // Five trailing bytes are too few for a box header, so they must be copied through and not
  // reported as damage.
  const Bytes out = tagMp4(concat({kFtyp, mdat, moov, Bytes(5, 0)}), tags);
  EXPECT_EQ(out, concat({kFtyp, mdat, box("moov", {box("mvhd", {Bytes(100, 0)}), buildUdta(tags)}),
                         Bytes(5, 0)}));
}

TEST(Mp4Tagging, AChildSizedToTheMovieHeadersEndKeepsTheTagsOutOfIt) {
  // A size of 0 means "to the end of the parent": copied as it stands, the
  // box would swallow the new udta, and every retag would add another.
  const Bytes toTheEnd = concat({u32(0), text("free"), Bytes(12, 7)});
  // The zero-sized box must come out with its real size, 8 + 12 = 20, so that the new udta lands
  // beside it.
  const Bytes file = concat({kFtyp, box("moov", {box("mvhd", {Bytes(100, 0)}), toTheEnd})});
  const Bytes tagged = tagMp4(file, fullTags());
  EXPECT_EQ(tagged,
            concat({kFtyp, box("moov", {box("mvhd", {Bytes(100, 0)}), box("free", {Bytes(12, 7)}),
                                        buildUdta(fullTags())})}));
  // Tagging again with the same record must change nothing, which shows that the old udta is
  // replaced and not joined by a second one.
  EXPECT_EQ(tagMp4(tagged, fullTags()), tagged);
}

TEST(Mp4Tagging, SameSizedMetadataIsCopiedWithoutTouchingOffsets) {
  // Unreadable chunk offsets would fail a fix-up; with nothing moved there is none.
  const Bytes broken = box("trak", {box("stco", {u32(0), u32(5), u32(100)})});
  const Bytes file = concat({kFtyp, box("moov", {broken, buildUdta(fullTags())})});
  EXPECT_EQ(tagMp4(file, fullTags()), file);
}

// A file with every kind of offset the fix-up knows, laid out around the
// movie header: chunk tables inside it, fragments and their index after it.
struct OffsetFile {
  Bytes file;
  // The position of the first byte after moov in this file.
  std::size_t moovEnd = 0;
};

// Offsets are stated relative to moovEnd, the end of the header in the input file. With delta 0
// this gives the input; with the change in udta size it gives the expected output. Every field has
// a fixed width, so the file's length does not depend on the offset values.
OffsetFile offsetFile(const Bytes& udta, bool udtaLast, std::size_t moovEnd, std::int64_t delta) {
  const auto at = [&](std::int64_t fromEnd) {
    const auto value = static_cast<std::uint64_t>(static_cast<std::int64_t>(moovEnd) + fromEnd);
    // An offset equal to moovEnd already points behind the header and moves; one byte less stays.
    return fromEnd >= 0 ? value + delta : value;
  };
  // One entry lies before the boundary, one exactly on it and one behind it. The co64 below comes
  // closer, at -1 and 5.
  const Bytes stco = box("stco", {u32(0), u32(3), u32(at(-150)), u32(at(0)), u32(at(100))});
  const Bytes co64 = box("co64", {u32(0), u32(2), u64(at(-1)), u64(at(5))});
  const Bytes trak = box("trak", {box("mdia", {box("minf", {box("stbl", {stco, co64})})})});
  const Bytes mvex = box("mvex", {box("trex", {Bytes(24, 0)})});
  // The input keeps udta between other boxes, while the expected file has it last, because tagMp4
  // drops the old one and appends the new one.
  const Bytes moov = udtaLast ? box("moov", {trak, mvex, udta}) : box("moov", {trak, udta, mvex});
  // Flagged base offset; an unflagged header whose next field must stay.
  const Bytes moof =
      box("moof", {box("traf", {box("tfhd", {u32(0x000001), u32(1), u64(at(50))})}),
                   box("traf", {box("tfhd", {u32(0x020002), u32(1), u32(moovEnd + 60)})})});
  // Version 0: 32-bit time and offset, 1-byte numbers. Version 1: 64-bit
  // time and offset, 4-byte numbers.
  const Bytes tfra0 = box("tfra", {u32(0), u32(1), u32(0), u32(2), u32(moovEnd + 70), u32(at(40)),
                                   Bytes{1, 1, 1}, u32(7), u32(at(-20)), Bytes{1, 1, 1}});
  // 0x3F sets three 2-bit length fields to 3, meaning 4 bytes each. The time, moovEnd + 90, would
  // pass for an offset behind the header, so shifting the wrong field shows up as a difference.
  const Bytes tfra1 = box("tfra", {u32(0x01000000), u32(1), u32(0x3F), u32(1), u64(moovEnd + 90),
                                   u64(at(40)), u32(1), u32(1), u32(1)});
  const Bytes mfra = box("mfra", {tfra0, tfra1});
  return {concat({kFtyp, moov, moof, box("mdat", {Bytes(30, 7)}), mfra}),
          kFtyp.size() + moov.size()};
}

TEST(Mp4Tagging, ShiftsOffsetsBehindTheMovieHeaderOnly) {
  for (const std::size_t oldSize : {40, 900}) {  // the header grows, then shrinks
    const Bytes oldUdta = box("udta", {Bytes(oldSize, 0x55)});
    const Bytes newUdta = buildUdta(fullTags());
    // The first build only measures where the header ends; the second can then place its offsets
    // around that point.
    const std::size_t moovEnd = offsetFile(oldUdta, false, 0, 0).moovEnd;
    const auto delta =
        static_cast<std::int64_t>(newUdta.size()) - static_cast<std::int64_t>(oldUdta.size());
    const auto input = offsetFile(oldUdta, false, moovEnd, 0);
    // The old moovEnd is passed on purpose: whether an offset moves depends on where it pointed in
    // the input, and delta is added afterwards.
    const auto expected = offsetFile(newUdta, true, moovEnd, delta);
    const Bytes out = tagMp4(input.file, fullTags());
    // This has to stop the test, since the three-iterator mismatch below reads as many bytes from
    // the expected file as out has.
    ASSERT_EQ(out.size(), expected.file.size());
    const auto diff = std::mismatch(out.begin(), out.end(), expected.file.begin());
    EXPECT_EQ(diff.first, out.end()) << oldSize << " differs at " << (diff.first - out.begin())
                                     << " of " << out.size() << ", moov end " << moovEnd;
  }
}

struct Layout {
  const char* name;
  std::vector<std::string> muxerOptions;
};

// GoogleTest finds this overload by argument lookup and prints the layout's name in place of raw
// bytes.
void PrintTo(const Layout& layout, std::ostream* out) {
  *out << layout.name;
}

class Mp4Files : public ::testing::TestWithParam<Layout> {};

TEST_P(Mp4Files, StillDecodeAndShowTheNewTags) {
  TempFolder folder;
  const auto source = folder / "source.m4a";
  tools::makeM4a(source, GetParam().muxerOptions);
  const Bytes pcm = tools::ffmpegPcm(source);
  // Guards the later comparisons, which two empty decodes would satisfy. At 44.1 kHz, 1.5 seconds
  // of 16-bit stereo is 264,600 bytes.
  ASSERT_GT(pcm.size(), 100000u);

  TagRecord first = fullTags();
  first.cover->bytes.resize(20000, 0x42);  // moves the media data a long way
  const auto tagged = folder / "tagged.m4a";
  tools::writeBytes(tagged, tagMp4(tools::readBytes(source), first));
  EXPECT_EQ(tools::ffmpegPcm(tagged), pcm);
  const auto items = tools::mutagenTags(tagged)["items"];
  // The whole map is compared, so an item left over from ffmpeg's own metadata fails the test as
  // well. The disc has no total and reads back as 0.
  EXPECT_EQ(items, Json::parse(R"({
      "\u00a9nam": ["Song"], "\u00a9ART": ["Ann, Bob"], "\u00a9alb": ["Album"], "aART": ["Ann"],
      "\u00a9day": ["2024"], "\u00a9lyr": ["First line\nSecond line"], "trkn": [[7, 12]],
      "disk": [[2, 0]], "covr": [{"data": ")" +
                               hex(first.cover->bytes) + R"(", "format": 14}],
      "----:com.apple.iTunes:ISRC": [{"data": ")" +
                               hex(text("GBAYE0601690")) + R"("}]})"));
  const auto probed = tools::ffprobeTags(tagged);
  EXPECT_EQ(probed["title"], "Song");
  EXPECT_EQ(probed["album_artist"], "Ann");
  EXPECT_EQ(probed["date"], "2024");

  // Tagged again: the metadata shrinks, the old tree is replaced.
  const auto retagged = folder / "retagged.m4a";
  // Starts from the file tagged above, so offsets that were already moved once must now move back
  // by the right amount.
  const Bytes again = tagMp4(tools::readBytes(tagged), unicodeTags());
  tools::writeBytes(retagged, again);
  EXPECT_EQ(tools::ffmpegPcm(retagged), pcm);
  EXPECT_EQ(count(again, "udta"), 1u);
  const auto retaggedItems = tools::mutagenTags(retagged)["items"];
  EXPECT_EQ(retaggedItems["\u00a9nam"], Json({"Café"}));
  EXPECT_EQ(retaggedItems["\u00a9alb"], Json({"Ünïcode \xF0\x9F\x8E\xB5"}));
  EXPECT_EQ(retaggedItems["trkn"], Json::parse("[[7, 0]]"));
  EXPECT_EQ(retaggedItems["covr"][0]["format"], 13);
}

// By default ffmpeg writes moov after the media data, so its growth moves no audio. With
// faststart, moov comes first and the chunk offsets must shift. The fragmented file keeps its
// samples in fragments behind an almost empty moov.
const Layout kLayouts[] = {
    {"MdatFirst", {}},
    {"MoovFirst", {"-movflags", "+faststart"}},
    {"Fragmented", {"-movflags", "frag_keyframe+empty_moov"}},
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(Layouts, Mp4Files, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sondrel::media
