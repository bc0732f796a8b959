#include "result_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::string_view_literals;  // a literal's length known when compiling, as in the conversions

constexpr std::size_t kAhead = ResultWriter::kFillAhead;

// The unit written at index i: never zero, and no two neighbours alike, so that a unit lost,
// left unfilled (zero) or written twice shows.
char16_t UnitAt(std::size_t i) { return static_cast<char16_t>(u'a' + i % 23 + (i / 23) % 7 * 32); }

std::u16string UnitsFrom(std::size_t start, std::size_t count) {
  std::u16string units;
  for (std::size_t i = 0; i < count; ++i) units.push_back(UnitAt(start + i));
  return units;
}

// The rooms and the numbers of units written before the write under test: every distance, up to
// a little beyond, from the end of the first filled part and from the end of the room. The units
// before are written one by one, so that the room is filled once, kAhead units past the first.
std::vector<std::size_t> Rooms() { return {0, 1, 2, 7, kAhead - 1, kAhead, kAhead + 1, kAhead + 2, 3 * kAhead + 5}; }

std::vector<std::size_t> WrittenBefore(std::size_t room) {
  std::vector<std::size_t> counts;
  for (const std::size_t edge : {std::size_t{1} + kAhead, room}) {
    for (std::size_t d = 0; d <= 12; ++d) {
      if (edge >= d) counts.push_back(edge - d);
    }
    counts.push_back(edge + 1);
    counts.push_back(edge + 5);
  }
  return counts;
}

// Every write size at every distance from the end of the filled part and of the room, as one
// Put of a run and as units one by one, followed by more writes: the result is every unit put,
// in order, and Written() shows it at each step.
TEST(ResultWriter, EveryWriteSizeAtEveryDistanceFromTheEnd) {
  for (const std::size_t room : Rooms()) {
    for (const std::size_t before : WrittenBefore(room)) {
      for (std::size_t size = 0; size <= 17; ++size) {
        for (const bool asRun : {true, false}) {
          for (const ResultWriter::Room kind : {ResultWriter::Room::kMost, ResultWriter::Room::kExact}) {
            SCOPED_TRACE(::testing::Message() << "room " << room << (kind == ResultWriter::Room::kExact ? " (exact)" : "")
                                              << ", written " << before << ", write of " << size
                                              << (asRun ? " as a run" : " unit by unit"));
            ResultWriter writer(room, kind);
            for (std::size_t i = 0; i < before; ++i) writer.Put(UnitAt(i));
            const std::u16string units = UnitsFrom(before, size);
            if (asRun) {
              writer.Put(units);
            } else {
              for (const char16_t c : units) writer.Put(c);
            }
            ASSERT_EQ(writer.Size(), before + size);
            ASSERT_EQ(writer.Written(), UnitsFrom(0, before + size));
            writer.Put(UnitsFrom(before + size, 9));
            writer.Put(UnitAt(before + size + 9));
            ASSERT_EQ(std::move(writer).Finish(), UnitsFrom(0, before + size + 10));
          }
        }
      }
    }
  }
}

// Writes of every size in turn, far past the room: each growth keeps every unit.
TEST(ResultWriter, GrowsPastTheRoomWithoutLosingAUnit) {
  for (const std::size_t room : {std::size_t{0}, std::size_t{3}, kAhead, 5 * kAhead}) {
    ResultWriter writer(room);
    std::size_t written = 0;
    for (std::size_t size = 0; written < 8 * kAhead + 3 * room; size = (size + 1) % (kAhead + 3)) {
      writer.Put(UnitsFrom(written, size));
      written += size;
      writer.Put(UnitAt(written++));
    }
    ASSERT_EQ(std::move(writer).Finish(), UnitsFrom(0, written)) << "room " << room;
  }
}

TEST(ResultWriter, ReplacesASpanOfWhatIsWritten) {
  struct Case {
    std::size_t pos, length;
    const char16_t* expected;
  };
  const Case cases[] = {
      {0, 1, u"#bcdef"}, {0, 6, u"#"}, {1, 3, u"a#ef"}, {5, 1, u"abcde#"}, {2, 4, u"ab#"},
  };
  for (const Case& c : cases) {
    ResultWriter writer(6);
    writer.Put(u"abcdef"sv);
    writer.Replace(c.pos, c.length, u'#');
    EXPECT_EQ(writer.Written(), std::u16string_view(c.expected)) << c.pos << "," << c.length;
    writer.Put(u'z');
    EXPECT_EQ(std::move(writer).Finish(), std::u16string(c.expected) + u"z");
  }
}

TEST(ResultWriter, RefusesToReplaceUnitsNeverWritten) {
  ResultWriter writer(16);
  writer.Put(u"abc"sv);
  EXPECT_THROW(writer.Replace(0, 0, u'#'), std::out_of_range);
  EXPECT_THROW(writer.Replace(2, 2, u'#'), std::out_of_range);
  EXPECT_THROW(writer.Replace(4, 1, u'#'), std::out_of_range);
  EXPECT_THROW(writer.Replace(1, static_cast<std::size_t>(-1), u'#'), std::out_of_range);
  EXPECT_EQ(writer.Written(), u"abc");
}

TEST(ResultWriter, KeepsAStorageBlockThatHoldsTheRoom) {
  std::u16string storage;
  storage.reserve(100);
  storage = u"old text";
  const char16_t* const block = storage.data();
  ResultWriter writer(std::move(storage), 100);
  writer.Put(u"new"sv);
  const std::u16string result = std::move(writer).Finish();
  EXPECT_EQ(result, u"new");
  EXPECT_EQ(result.data(), block);

  std::u16string small = u"short";
  ResultWriter grown(std::move(small), 1000);
  grown.Put(UnitsFrom(0, 1000));
  const std::u16string large = std::move(grown).Finish();
  EXPECT_EQ(large, UnitsFrom(0, 1000));
  EXPECT_GE(large.capacity(), 1000u);
}

// The room is one block, taken at the start: writing up to it never moves the result, which keeps
// that block.
TEST(ResultWriter, ReservesTheRoomOnce) {
  for (const ResultWriter::Room kind : {ResultWriter::Room::kMost, ResultWriter::Room::kExact}) {
    const std::size_t room = 5 * kAhead + 3;
    ResultWriter writer(room, kind);
    writer.Put(UnitAt(0));
    const char16_t* const block = writer.Written().data();
    for (std::size_t i = 1; i < room; ++i) writer.Put(UnitAt(i));
    ASSERT_EQ(writer.Written().data(), block);
    const std::u16string result = std::move(writer).Finish();
    EXPECT_EQ(result.data(), block);
    EXPECT_EQ(result, UnitsFrom(0, room));
  }
}

TEST(ResultWriter, AnEmptyResult) {
  ResultWriter writer(0);
  writer.Put(std::u16string_view());
  EXPECT_EQ(writer.Size(), 0u);
  EXPECT_EQ(std::move(writer).Finish(), u"");
}

}  // namespace
