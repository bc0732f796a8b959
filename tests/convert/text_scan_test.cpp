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

// FindFirstOf<Units...> equals find_first_of from every start offset.
template <char16_t... Units>
void CheckFindFirstOf() {
  static constexpr char16_t kStops[] = {Units...};
  const View stops(kStops, sizeof...(Units));
  ForEachText(stops, [&](const std::u16string& text, const std::string& what) {
    const ExactText exact(text);
    for (std::size_t from = 0; from <= std::min<std::size_t>(text.size(), 8); ++from) {
      const std::size_t expected = exact.view().find_first_of(stops, from);
      ASSERT_EQ(scan::FindFirstOf<Units...>(exact.view(), from), expected) << what << " from " << from;
      ASSERT_EQ(scan::FindFirstOfFar<Units...>(exact.view(), from), expected) << what << " from " << from;
    }
    ASSERT_EQ(scan::Contains<Units...>(exact.view()), text.find_first_of(stops) != View::npos) << what;
    const auto count = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [&](char16_t c) { return stops.find(c) != View::npos; }));
    ASSERT_EQ(scan::Count<Units...>(exact.view()), count) << what;
  });
}

// FindNear, which tests the first Near units one by one and reads words after them, equals
// find_first_of too, by pointer and by position, and so does FindNearInSweep, which tests them in
// written-out code; the texts reach past their first Near units.
template <std::size_t Near, char16_t... Units>
void CheckFindNear() {
  static constexpr char16_t kStops[] = {Units...};
  const View stops(kStops, sizeof...(Units));
  ForEachText(stops, [&](const std::u16string& text, const std::string& what) {
    const ExactText exact(text);
    const View in = exact.view();
    for (std::size_t from = 0; from <= std::min<std::size_t>(text.size(), 8); ++from) {
      const std::size_t expected = in.find_first_of(stops, from);
      ASSERT_EQ((scan::FindNear<Near, Units...>(in, from)), expected) << what << " from " << from;
      ASSERT_EQ((scan::FindNearInSweep<Near, Units...>(in, from)), expected) << what << " from " << from;
      const char16_t* const found = scan::FindNear<Near, Units...>(in.data() + from, in.data() + in.size());
      ASSERT_EQ(found, expected == View::npos ? in.data() + in.size() : in.data() + expected)
          << what << " from " << from;
    }
  });
}

TEST(TextScan, FindNear) {
  CheckFindNear<4, u'<'>();
  CheckFindNear<8, u'<'>();
  CheckFindNear<16, u'>'>();
  CheckFindNear<4, u'<', u'&'>();
}

TEST(TextScan, FindFirstOfOneUnit) { CheckFindFirstOf<u'<'>(); }
TEST(TextScan, FindFirstOfTwoUnits) { CheckFindFirstOf<u'<', u'&'>(); }
TEST(TextScan, FindFirstOfBrackets) { CheckFindFirstOf<u'[', u']'>(); }
TEST(TextScan, FindFirstOfFourUnits) { CheckFindFirstOf<u'<', u'>', u'&', u'['>(); }
// Stops whose high byte is set, where a borrow across units would show.
TEST(TextScan, FindFirstOfHighUnits) { CheckFindFirstOf<u'\u8000', u'\uFFFF'>(); }

// CopyUpTo copies exactly the units before the first stop, writes at most three units past them
// and none past its room, and returns their number.
template <char16_t... Units>
void CheckCopyUpTo() {
  static constexpr char16_t kStops[] = {Units...};
  const View stops(kStops, sizeof...(Units));
  ForEachText(stops, [&](const std::u16string& text, const std::string& what) {
    const ExactText exact(text);
    const View in = exact.view();
    for (std::size_t from = 0; from <= std::min<std::size_t>(text.size(), 8); ++from) {
      const std::size_t stop = in.find_first_of(stops, from);
      const std::size_t expected = (stop == View::npos ? in.size() : stop) - from;
      const std::size_t room = in.size() - from + 3;
      const std::unique_ptr<char16_t[]> out(new char16_t[room]);
      const std::size_t copied = scan::CopyUpTo<Units...>(in.data() + from, in.data() + in.size(), out.get());
      ASSERT_EQ(copied, expected) << what << " from " << from;
      ASSERT_EQ(View(out.get(), copied), in.substr(from, copied)) << what << " from " << from;
    }
  });
}

TEST(TextScan, CopyUpToOneUnit) { CheckCopyUpTo<u'>'>(); }
TEST(TextScan, CopyUpToTwoUnits) { CheckCopyUpTo<u'<', u'&'>(); }

// CopyReplacingByFour writes each "<" and ">" as four units and every other unit as it stands,
// into a block of exactly the result's length and the three units it may write past it.
TEST(TextScan, CopyReplacingByFour) {
  ForEachText(u"<>", [&](const std::u16string& text, const std::string& what) {
    const ExactText exact(text);
    const View in = exact.view();
    std::u16string expected;
    for (const char16_t c : text) {
      expected += c == u'<' ? u"&lt;" : c == u'>' ? u"&gt;" : std::u16string(1, c);
    }
    const std::unique_ptr<char16_t[]> out(new char16_t[expected.size() + 3]);
    const char16_t* const end =
        scan::CopyReplacingByFour<u'<', u'>'>(in.data(), in.data() + in.size(), out.get(), u"&lt;", u"&gt;");
    ASSERT_EQ(View(out.get(), static_cast<std::size_t>(end - out.get())), expected) << what;
  });
}

// The first "&", or "<" with a ">" two or three units on, as the rule states it.
std::size_t AmpOrShortTag(View text, std::size_t from) {
  for (std::size_t p = from; p < text.size(); ++p) {
    if (text[p] == u'&') return p;
    if (text[p] == u'<' && ((p + 2 < text.size() && text[p + 2] == u'>') ||
                            (p + 3 < text.size() && text[p + 3] == u'>'))) {
      return p;
    }
  }
  return text.size();
}

TEST(TextScan, CopyUpToAmpOrShortTag) {
  // Runs of "<" with a ">" at every distance, an "&" among them, and fillers next to all three.
  const View stops = u"<>&";
  for (const char16_t filler : Neighbours(stops)) {
    for (std::size_t length = 0; length <= kLongest / 2; ++length) {
      for (std::size_t lt = 0; lt < length; ++lt) {
        for (std::size_t gt = lt + 1; gt <= std::min(length, lt + 5); ++gt) {  // gt == length: none
          for (const bool amp : {false, true}) {
            std::u16string text(length, filler);
            for (std::size_t i = 0; i < lt; i += 2) text[i] = u'<';  // "<" with no ">" near
            text[lt] = u'<';
            if (gt < length) text[gt] = u'>';
            if (amp && length > 0) text[length - 1] = u'&';
            const ExactText exact(text);
            const View in = exact.view();
            for (std::size_t from = 0; from <= std::min<std::size_t>(length, 4); ++from) {
              // Copying up to every limit near the "<" and to the end, with the stops looked for
              // up to the end.
              for (std::size_t lim = std::max(from, lt < 4 ? 0 : lt - 4); lim <= length;
                   lim = lim < lt + 5 ? lim + 1 : std::max(lim + 1, length)) {
                const std::unique_ptr<char16_t[]> out(new char16_t[lim - from + 3]);
                const std::size_t copied = scan::CopyUpToAmpOrShortTag(in.data() + from, in.data() + lim,
                                                                        in.data() + length, out.get());
                ASSERT_EQ(from + copied, std::min(lim, AmpOrShortTag(in, from)))
                    << "length " << length << " < at " << lt << " > at " << gt << " from " << from
                    << " limit " << lim;
                ASSERT_EQ(View(out.get(), copied), in.substr(from, copied));
              }
            }
          }
        }
      }
    }
  }
}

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
