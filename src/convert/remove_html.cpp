#include "remove_html.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "text_scan.h"

namespace {

using scan::FirstMarked;
using scan::View;

// The length of the paragraph, line-break or rule tag at pos ("<P>" "<p>" "</P>" "</p>" "<BR>"
// "<br>" "<HR>" "<hr>", exact case), or 0 when none starts there. The unit after the "<" decides
// which forms can match, so a "<" that starts none of them costs one comparison.
std::size_t LineTagAt(View text, std::size_t pos) {
  const std::size_t n = text.size();
  if (pos + 3 > n || text[pos] != u'<') return 0;
  const char16_t a = text[pos + 1];
  const char16_t b = text[pos + 2];
  if (a == u'P' || a == u'p') return b == u'>' ? 3 : 0;
  if (pos + 4 > n || text[pos + 3] != u'>') return 0;
  if (a == u'/') return b == u'P' || b == u'p' ? 4 : 0;
  if (a == u'B' || a == u'H') return b == u'R' ? 4 : 0;
  if (a == u'b' || a == u'h') return b == u'r' ? 4 : 0;
  return 0;
}

// True when the ">" at pos is the last character of a line tag.
bool EndsLineTag(View text, std::size_t pos) {
  const char16_t last = text[pos - 1];  // pos > 0: called for a ">" after a "<"
  if (last != u'P' && last != u'p' && last != u'R' && last != u'r') return false;
  return (pos >= 2 && LineTagAt(text, pos - 2) == 3) || (pos >= 3 && LineTagAt(text, pos - 3) == 4);
}

// How far the units [p, lim) agree with "amp;", the form that, after a decoded "&amp;", ends the
// decoding of "&amp;": 4 when they read it, otherwise the number of units that agree.
inline std::size_t AmpTailAt(const char16_t* p, const char16_t* lim) {
  static constexpr char16_t kTail[] = u"amp;";
  std::size_t j = 0;
  while (j < 4 && p + j < lim && p[j] == kTail[j]) ++j;
  return j;
}

// RemoveHtml as one sweep over the input: line tags replaced, tags removed and entities decoded,
// each unit of the result written once.
//
// Line tags and tag removal: the line-tag pass alone is one left-to-right sweep: every form
// begins with its only U+003C LESS-THAN SIGN and ends with its only U+003E GREATER-THAN SIGN, so
// two occurrences never overlap, and CR LF contains no character of any form, so a replacement
// never completes a new occurrence. A form therefore occurs exactly where it matches the input.
// Tag removal then runs on that result (restarting at the beginning after each removal only finds
// the next "<" after the removed span, so it too is one sweep): each "<" left goes with everything
// through the next ">" left, and a "<" with no ">" left after it ends the removal, it and the rest
// staying. In the input, the ">"s the first pass leaves are exactly those that do not end a line
// tag (a line tag that ended in a removed span would contain that span's "<"), and a line tag
// inside a removed span goes with the span. So "a<x<br>y" keeps the unclosed "<x" and gets a line
// end.
//
// Entities: all five in one sweep over the result of tag removal. That equals five sub-passes
// because entities never overlap (each begins with its only "&" and ends with its only ";") and no
// decoded character can begin or complete an entity of an earlier sub-pass; decoding is one level
// deep because the cursor moves past what it wrote. The "&amp;" sub-pass alone can end early: when
// the "&" just decoded reads "&amp;" again with the following "amp;", the next search from the
// start finds an occurrence at the remembered position, so from there on "&amp;" stays encoded.
// An entity whose units all stand in the input before the next "<" stands so in the result too,
// and is decoded where the sweep meets its "&". Only when a "<" cuts a beginning of one (as in
// "&l<b>t;") do the units after the tag decide: that "&" waits in the result ("pending") and is
// decided there when the next "&" of the result comes or the result ends, as no unit after those
// can belong to its entity. Each unit written while it waits moves at most once, by the decoding.
class Sweep {
 public:
  explicit Sweep(View text) : text_(text), s_(text.data()), end_(s_ + text.size()) {}

  // The result.
  std::u16string Run() {
    // Only "<P>" and "<p>" grow the text, by one unit per three; kRoom units more let every step
    // store a whole word. The buffer is not filled first: each unit of the result is written
    // before it is read, and the string gets only the result, so the units never written cost
    // nothing (a text of tags gives almost none).
    const std::size_t n = text_.size();
    const std::unique_ptr<char16_t[]> buffer(new char16_t[n + n / 3 + kRoom]);
    w_ = buffer.get();
    const char16_t* p = Removing(s_);
    if (p != end_) Keeping(p);
    if (pending_ != nullptr) Resolve();
    return std::u16string(buffer.get(), static_cast<std::size_t>(w_ - buffer.get()));
  }

 private:
  static constexpr std::size_t kRoom = 4;

  // Tag removal from p on; returns the end, or the "<" that has no ">" after it.
  const char16_t* Removing(const char16_t* p) {
    const char16_t* const end = end_;
    char16_t* w = w_;  // a local, so that the stores through it need not reload it
    if (p == end) return p;
    for (;;) {
      // The run up to the next "<" or "&", copied four units per step as it is scanned.
      if (*p != u'<' && *p != u'&') {
        for (;;) {
          if (end - p < 4) {
            while (p < end && *p != u'<' && *p != u'&') *w++ = *p++;
            break;
          }
          std::uint64_t word;
          std::memcpy(&word, p, sizeof word);
          std::memcpy(w, &word, sizeof word);  // the buffer has room for four more units
          const std::uint64_t marks = scan::FirstMarks<u'<', u'&'>(word);
          if (marks != 0) {
            const std::size_t k = FirstMarked(marks);
            p += k;
            w += k;
            break;
          }
          p += 4;
          w += 4;
        }
        if (p == end) break;
      }
      if (*p == u'&') {
        w_ = w;
        if (pending_ != nullptr) Resolve();
        p = Decode(p);
        w = w_;
      } else {
        // The first ">" after the "<" is the last unit of a line tag two or three units on, or
        // else the end of the tag unless it ends a line tag that starts inside it.
        const char16_t* gt = FindGt(p + 1);
        if (gt == end) break;
        const std::ptrdiff_t distance = gt - p;
        if (distance == 2 || distance == 3) {
          if (const std::size_t length = LineTagBefore(p, gt, w)) {
            p += length;
            if (p == end) break;
            continue;
          }
        }
        // A line tag that starts after the "<" ends three units on at the earliest.
        if (distance >= 3) {
          while (EndsLineTag(text_, static_cast<std::size_t>(gt - s_))) {
            gt = FindGt(gt + 1);
            if (gt == end) break;
          }
          if (gt == end) break;
        }
        p = gt + 1;
      }
      if (p == end) break;
    }
    w_ = w;
    return p;
  }

  // From the "<" at p that has no ">" after it to the end: it and every other "<" stay, line
  // tags are replaced and entities decoded. Only a "<" with a ">" two or three units on can start
  // a line tag, so a run of other "<" passes four units per step.
  void Keeping(const char16_t* p) {
    const char16_t* const end = end_;
    char16_t* w = w_;
    while (p < end) {
      if (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t marks =
            scan::UnitsEqual(word, u'&') |
            (scan::UnitsEqual(word, u'<') &
             (scan::UnitsEqual(scan::WordAt(p, 2), u'>') | scan::UnitsEqual(scan::WordAt(p, 3), u'>')));
        std::memcpy(w, &word, sizeof word);
        if (marks == 0) {
          p += 4;
          w += 4;
          continue;
        }
        const std::size_t k = FirstMarked(marks);
        p += k;
        w += k;
      } else if (*p != u'<' && *p != u'&') {
        *w++ = *p++;
        continue;
      }
      if (*p == u'&') {
        w_ = w;
        if (pending_ != nullptr) Resolve();
        p = Decode(p);
        w = w_;
      } else if (const std::size_t length = LineTag(p, w)) {
        p += length;
      } else {
        *w++ = *p++;
      }
    }
    w_ = w;
  }

  // The first ">" at or after q, or the end. Tags are short: the first sixteen units are tested
  // one by one, which the CPU predicts where tags repeat (a position computed from a word would
  // make each tag wait for the one before); then four units per step.
  const char16_t* FindGt(const char16_t* q) const {
    const char16_t* const end = end_;
    const char16_t* const near = end - q > 16 ? q + 16 : end;
    for (; q < near; ++q) {
      if (*q == u'>') return q;
    }
    while (end - q >= 4) {
      std::uint64_t word;
      std::memcpy(&word, q, sizeof word);
      const std::uint64_t marks = scan::FirstMarks<u'>'>(word);
      if (marks != 0) return q + FirstMarked(marks);
      q += 4;
    }
    while (q < end && *q != u'>') ++q;
    return q;
  }

  // The line tag from the "<" at p to the ">" at gt, two or three units on, replaced at w: its
  // length, or 0 when [p, gt] is no line tag (nothing written).
  static std::size_t LineTagBefore(const char16_t* p, const char16_t* gt, char16_t*& w) {
    std::size_t breaks = 0;
    if (gt - p == 2) {
      if (p[1] == u'P' || p[1] == u'p') breaks = 4;
    } else if (gt - p == 3) {
      const char16_t a = p[1];
      const char16_t b = p[2];
      if (a == u'/') {
        if (b == u'P' || b == u'p') breaks = 4;
      } else if (((a == u'B' || a == u'H') && b == u'R') || ((a == u'b' || a == u'h') && b == u'r')) {
        breaks = 2;
      }
    }
    if (breaks == 0) return 0;
    static constexpr char16_t kBreaks[] = u"\r\n\r\n";
    std::memcpy(w, kBreaks, 4 * sizeof(char16_t));  // the buffer has room for four more units
    w += breaks;
    return static_cast<std::size_t>(gt - p) + 1;
  }

  // The line tag at the "<" at p replaced at w: its length, or 0 when none starts there (nothing
  // written).
  std::size_t LineTag(const char16_t* p, char16_t*& w) {
    if (end_ - p < 3) return 0;
    switch (p[1]) {
      case u'P': case u'p': case u'/': case u'B': case u'b': case u'H': case u'h':
        break;
      default:
        return 0;
    }
    const std::size_t length = LineTagAt(text_, static_cast<std::size_t>(p - s_));
    if (length == 0) return 0;
    static constexpr char16_t kBreaks[] = u"\r\n\r\n";
    std::memcpy(w, kBreaks, 4 * sizeof(char16_t));  // the buffer has room for four more units
    w += length == 3 || p[1] == u'/' ? 4 : 2;
    return length;
  }

  // The "&" at p, with nothing pending: writes the entity's character or the "&" itself and
  // returns where the input goes on.
  const char16_t* Decode(const char16_t* p) {
    char16_t decoded = 0;
    const std::size_t length = EntityAt(p, end_ - p, decoded);
    if (length == 0) {
      // A shorter rest of the text leaves fewer units after the "&" in the result: no entity.
      if (end_ - p >= 4) {
        if (const std::size_t cut = CutAt(p)) {
          // The units up to the "<" are copied here, so that the sweep goes on at the tag.
          pending_ = w_, pendingTail_ = false;
          for (std::size_t i = 0; i < cut; ++i) *w_++ = p[i];
          return p + cut;
        }
      }
      *w_++ = u'&';
      return p + 1;
    }
    *w_++ = decoded;
    p += length;
    if (decoded == u'&') {
      const std::size_t j = AmpTailAt(p, end_);
      if (j == 4) {
        decodeAmp_ = false;
      } else if (p + j < end_ && p[j] == u'<') {
        pending_ = w_, pendingTail_ = true;
      }
    }
    return p;
  }

  // The entity that the units [p, p + avail) begin with: its length and character, or 0. The
  // first four units are compared as one word.
  std::size_t EntityAt(const char16_t* p, std::ptrdiff_t avail, char16_t& decoded) const {
    if (avail < 4) return 0;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (word == Word(u"&lt;")) return decoded = u'<', 4;
    if (word == Word(u"&gt;")) return decoded = u'>', 4;
    if (avail < 5) return 0;
    if (word == Word(u"&amp")) return p[4] == u';' && decodeAmp_ ? (decoded = u'&', 5) : 0;
    if (avail < 6 || p[5] != u';') return 0;
    if (word == Word(u"&quo")) return p[4] == u't' ? (decoded = u'"', 6) : 0;
    if (word == Word(u"&apo")) return p[4] == u's' ? (decoded = u'\'', 6) : 0;
    return 0;
  }

  // Where a "<" within the next five units cuts the units from the "&" at p while they are still
  // a proper beginning of an entity (the rest of the text holds at least four units), or 0: a tag
  // that goes there may join the entity's two halves.
  std::size_t CutAt(const char16_t* p) const {
    const char16_t a = p[1];
    const char16_t b = p[2];
    const char16_t c = p[3];
    if (a == u'<') return 1;
    if (a != u'l' && a != u'g' && a != u'q' && a != u'a') return 0;
    if (b == u'<') return 2;
    if (a == u'l' || a == u'g') return b == u't' && c == u'<' ? 3 : 0;  // "&lt;" "&gt;"
    const bool amp = a == u'a' && b == u'm' && decodeAmp_;
    const bool apos = a == u'a' && b == u'p';
    const bool quot = a == u'q' && b == u'u';
    if (!amp && !apos && !quot) return 0;
    if (c == u'<') return 3;
    const std::ptrdiff_t rest = end_ - p;
    if (amp) return c == u'p' && rest > 4 && p[4] == u'<' ? 4 : 0;
    if (c != u'o' || rest <= 4) return 0;  // "&apo" "&quo"
    const char16_t d = p[4];
    if (d == u'<') return 4;
    return d == (apos ? u's' : u't') && rest > 5 && p[5] == u'<' ? 5 : 0;
  }

  // Decides what waits at pending_ from the result written so far, when the next unit of the
  // result is an "&" or there is none, so that no later unit can complete it.
  void Resolve() {
    char16_t* const at = pending_;
    pending_ = nullptr;
    if (pendingTail_) {
      if (AmpTailAt(at, w_) == 4) decodeAmp_ = false;
      return;
    }
    char16_t decoded = 0;
    const std::size_t length = EntityAt(at, w_ - at, decoded);
    if (length == 0) return;
    *at = decoded;
    // The units after the entity move up, forward: the destination lies before the source.
    char16_t* const from = at + length;
    const std::size_t count = static_cast<std::size_t>(w_ - from);
    if (count <= 16) {
      for (std::size_t i = 0; i < count; ++i) at[1 + i] = from[i];
    } else {
      std::memmove(at + 1, from, count * sizeof(char16_t));
    }
    w_ -= length - 1;
    if (decoded == u'&' && AmpTailAt(at + 1, w_) == 4) decodeAmp_ = false;
  }

  // The four units of a form as one word, the way memcpy loads them from the text.
  static std::uint64_t Word(const char16_t* form) {
    std::uint64_t word;
    std::memcpy(&word, form, sizeof word);
    return word;
  }

  const View text_;
  const char16_t* const s_;
  const char16_t* const end_;
  char16_t* w_ = nullptr;         // the end of the result so far
  char16_t* pending_ = nullptr;   // an "&" in the result that the units after it decide
  bool pendingTail_ = false;      // pending_ follows a decoded "&amp;": does "amp;" come next?
  bool decodeAmp_ = true;
};

}  // namespace

std::u16string RemoveHtml(std::u16string_view text) { return Sweep(text).Run(); }
