// The scanning layer against the standard library's searches: every text length up to 80, every
// position of the stop, every start offset within the first two words, and fillers that differ
// from a stop by one bit (the units that a word-at-a-time test is most likely to confuse with
// it). Each text lies in a heap block of exactly its length, so that the sanitizer build sees a
// read one unit past the end.
#include "text_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using View = std::u16string_view;

constexpr std::size_t kLongest = 80;

// A copy of the text in a heap block of exactly its length.
class ExactText {
 public:
  explicit ExactText(const std::u16string& text)
      : size_(text.size()), block_(new char16_t[text.size()]) {
    std::copy(text.begin(), text.end(), block_.get());
  }
  View view() const { return View(block_.get(), size_); }

 private:
  std::size_t size_;
  std::unique_ptr<char16_t[]> block_;
};

// The units that differ from one of the stops by one bit and are no stop themselves.
std::vector<char16_t> Neighbours(View stops) {
  std::vector<char16_t> out;
  for (const char16_t stop : stops) {
    for (int bit = 0; bit < 16; ++bit) {
      const char16_t c = static_cast<char16_t>(stop ^ (1u << bit));
      if (stops.find(c) == View::npos && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    }
  }
  return out;
}

// Calls check(text, description) for each text of the family: a filler next to the stops, every
// length up to kLongest, no stop or one stop at every position, and for half of them a second,
// different stop after it.
template <typename Check>
void ForEachText(View stops, Check check) {
  for (const char16_t filler : Neighbours(stops)) {
    for (std::size_t length = 0; length <= kLongest; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {  // at == length: no stop
        std::u16string text(length, filler);
        if (at < length) text[at] = stops[at % stops.size()];
        if (at + 2 < length && at % 2 == 0) text[length - 1] = stops[(at + 1) % stops.size()];
        check(text, "filler U+" + std::to_string(filler) + " length " + std::to_string(length) +
                        " stop at " + std::to_string(at));
      }
    }
  }
}

// FindFirstOf<Units...>, and FindStop for stops near and far, equal find_first_of from every start
// offset.
template <char16_t... Units>
void CheckFindFirstOf() {
  static constexpr char16_t kStops[] = {Units...};
  const View stops(kStops, sizeof...(Units));
  ForEachText(stops, [&](const std::u16string& text, const std::string& what) {
    const ExactText exact(text);
    for (std::size_t from = 0; from <= std::min<std::size_t>(text.size(), 8); ++from) {
      const std::size_t expected = exact.view().find_first_of(stops, from);
      ASSERT_EQ(scan::FindFirstOf<Units...>(exact.view(), from), expected) << what << " from " << from;
      ASSERT_EQ((scan::FindStop<1, Units...>(exact.view(), from)), expected) << what << " from " << from;
      ASSERT_EQ((scan::FindStop<8, Units...>(exact.view(), from)), expected) << what << " from " << from;
      ASSERT_EQ((scan::FindStop<16, Units...>(exact.view(), from)), expected) << what << " from " << from;
    }
    ASSERT_EQ(scan::Contains<Units...>(exact.view()), text.find_first_of(stops) != View::npos) << what;
    const auto count = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [&](char16_t c) { return stops.find(c) != View::npos; }));
    ASSERT_EQ(scan::Count<Units...>(exact.view()), count) << what;
  });
}

TEST(TextScan, FindFirstOfOneUnit) { CheckFindFirstOf<u'<'>(); }
TEST(TextScan, FindFirstOfTwoUnits) { CheckFindFirstOf<u'<', u'&'>(); }
TEST(TextScan, FindFirstOfBrackets) { CheckFindFirstOf<u'[', u']'>(); }
TEST(TextScan, FindFirstOfFourUnits) { CheckFindFirstOf<u'<', u'>', u'&', u'['>(); }
// Stops whose high byte is set, where a borrow across units would show.
TEST(TextScan, FindFirstOfHighUnits) { CheckFindFirstOf<u'\u8000', u'\uFFFF'>(); }

// LowestSetBit for every single bit, and with every higher bit set beside it.
TEST(TextScan, LowestSetBit) {
  for (std::size_t bit = 0; bit < 64; ++bit) {
    const std::uint64_t one = std::uint64_t{1} << bit;
    EXPECT_EQ(scan::LowestSetBit(one), bit);
    EXPECT_EQ(scan::LowestSetBit(~(one - 1)), bit);
  }
}

// FormAt, for a run-time form and a literal, against a comparison of the units: at every
// position, near the end too, and with each unit of the form changed by one bit.
TEST(TextScan, FormAt) {
  const View forms[] = {u"<", u"</A", u"<br>", u"&quot;", u"<a href", u"[/color]", u"<FONT COLOR=\""};
  for (const View form : forms) {
    std::vector<std::u16string> texts;
    for (std::size_t unit = 0; unit < form.size(); ++unit) {
      for (int bit = 0; bit < 16; ++bit) {
        std::u16string wrong(form);
        wrong[unit] = static_cast<char16_t>(wrong[unit] ^ (1u << bit));
        texts.push_back(u"x" + wrong + u"yz");
      }
    }
    texts.push_back(u"x" + std::u16string(form) + u"yz");
    texts.push_back(std::u16string(form) + std::u16string(form));
    texts.push_back(std::u16string(form.substr(0, form.size() - 1)));
    for (const std::u16string& text : texts) {
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {  // every end, so every read near it
        const ExactText exact(text.substr(0, cut));
        const View in = exact.view();
        for (std::size_t pos = 0; pos <= cut + 1; ++pos) {
          const bool expected = pos <= cut && in.substr(pos).substr(0, form.size()) == form;
          ASSERT_EQ(scan::FormAt(in, pos, form), expected);
        }
      }
    }
  }
  // The literal forms, which compare two words.
  const std::u16string text = u"&lt;&gt;&amp;&quot;&apos;[/color]";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const ExactText exact(text.substr(0, cut));
    const View in = exact.view();
    for (std::size_t pos = 0; pos <= cut; ++pos) {
      const View rest = in.substr(pos);
      EXPECT_EQ(scan::FormAt(in, pos, u"&lt;"), rest.substr(0, 4) == u"&lt;");
      EXPECT_EQ(scan::FormAt(in, pos, u"&amp;"), rest.substr(0, 5) == u"&amp;");
      EXPECT_EQ(scan::FormAt(in, pos, u"&quot;"), rest.substr(0, 6) == u"&quot;");
      EXPECT_EQ(scan::FormAt(in, pos, u"[/color]"), rest.substr(0, 8) == u"[/color]");
    }
  }
}

}  // namespace
