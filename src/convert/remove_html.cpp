#include "remove_html.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "text_scan.h"

namespace {

using scan::FormAt;
using scan::View;

// CR LF CR LF, of which a line break or rule takes the first two units.
constexpr char16_t kBreaks[] = u"\r\n\r\n";

// The number of line-end units (4 or 2) that the line tag from the "<" at lt to the ">" distance
// units on stands for, or 0 when they are none of "<P>" "<p>" "</P>" "</p>" "<BR>" "<br>" "<HR>"
// "<hr>" (exact case).
inline std::size_t LineTagBreaks(const char16_t* lt, std::ptrdiff_t distance) {
  const char16_t a = lt[1];
  if (distance == 2) return a == u'P' || a == u'p' ? 4 : 0;
  if (distance != 3) return 0;
  const char16_t b = lt[2];
  if (a == u'/') return b == u'P' || b == u'p' ? 4 : 0;
  if ((a == u'B' || a == u'H') && b == u'R') return 2;
  if ((a == u'b' || a == u'h') && b == u'r') return 2;
  return 0;
}

// The length of the line tag at the "<" at p, whose text ends at end, or 0 when none starts there.
std::size_t LineTagAt(const char16_t* p, const char16_t* end) {
  if (end - p >= 3 && p[2] == u'>' && LineTagBreaks(p, 2) != 0) return 3;
  if (end - p >= 4 && p[3] == u'>' && LineTagBreaks(p, 3) != 0) return 4;
  return 0;
}

// True when the ">" at gt, which follows a "<" at least three units before it, is the last unit
// of a line tag that starts after that "<".
bool EndsLineTag(const char16_t* gt) {
  return (gt[-2] == u'<' && LineTagBreaks(gt - 2, 2) != 0) ||
         (gt[-3] == u'<' && LineTagBreaks(gt - 3, 3) != 0);
}

// How far the units [p, lim) agree with "amp;", the form that, after a decoded "&amp;", ends the
// decoding of "&amp;": 4 when they read it, otherwise the number of units that agree.
std::size_t AmpTailAt(const char16_t* p, const char16_t* lim) {
  static constexpr char16_t kTail[] = u"amp;";
  std::size_t j = 0;
  while (j < 4 && p + j < lim && p[j] == kTail[j]) ++j;
  return j;
}

// The entity that the units [p, lim) begin with: its length, and its character in *decoded; or 0.
// The unit after the "&" tells which one it can be. Inlined at both calls: as a call it costs a
// tenth more time on texts dense in entities that tags cut.
[[gnu::always_inline]] inline std::size_t EntityAt(const char16_t* p, const char16_t* lim, bool decodeAmp,
                                                   char16_t* decoded) {
  if (lim - p < 4) return 0;
  const View units(p, static_cast<std::size_t>(lim - p));
  switch (p[1]) {
    case u'l': return FormAt(units, 0, u"&lt;") ? (*decoded = u'<', 4) : 0;
    case u'g': return FormAt(units, 0, u"&gt;") ? (*decoded = u'>', 4) : 0;
    case u'q': return FormAt(units, 0, u"&quot;") ? (*decoded = u'"', 6) : 0;
    case u'a':
      if (decodeAmp && FormAt(units, 0, u"&amp;")) return *decoded = u'&', 5;
      return FormAt(units, 0, u"&apos;") ? (*decoded = u'\'', 6) : 0;
    default: return 0;
  }
}

// Where a "<" within the next five units cuts the units from the "&" at p while they are still
// a proper beginning of an entity, or 0: a tag that goes there may join the entity's two halves.
// A text that ends less than four units after the "&" holds no entity there, cut or not.
std::size_t CutAt(const char16_t* p, const char16_t* end, bool decodeAmp) {
  const std::ptrdiff_t rest = end - p;
  if (rest < 4) return 0;
  const char16_t a = p[1];
  const char16_t b = p[2];
  const char16_t c = p[3];
  if (a == u'<') return 1;
  if (a != u'l' && a != u'g' && a != u'q' && a != u'a') return 0;
  if (b == u'<') return 2;
  if (a == u'l' || a == u'g') return b == u't' && c == u'<' ? 3 : 0;  // "&lt;" "&gt;"
  const bool amp = a == u'a' && b == u'm' && decodeAmp;
  const bool apos = a == u'a' && b == u'p';
  const bool quot = a == u'q' && b == u'u';
  if (!amp && !apos && !quot) return 0;
  if (c == u'<') return 3;
  if (amp) return c == u'p' && rest > 4 && p[4] == u'<' ? 4 : 0;
  if (c != u'o' || rest <= 4) return 0;  // "&apo" "&quo"
  const char16_t d = p[4];
  if (d == u'<') return 4;
  return d == (apos ? u's' : u't') && rest > 5 && p[5] == u'<' ? 5 : 0;
}

// The decoding of entities, and an entity waiting in the result. An entity whose units all
// stand in the input before the next "<" stands so in the result too, and is decoded where the
// sweep meets its "&". Only when a "<" cuts a beginning of one (as in "&l<b>t;") do the units
// after the tag decide: that "&" waits in the result and is decided there when the next "&" of
// the result comes or the result ends, as no unit after those can belong to its entity (none of
// them is an "&", and a decoded character comes only from an "&"). Each unit written while it
// waits moves at most once, by the decoding. After a decoded "&amp;" whose next units read a
// beginning of "amp;" up to a "<", it is that decoded "&" that waits: whether "amp;" follows it
// in the result decides whether "&amp;" is decoded further on.
class Entities {
 public:
  // The "&" at p, with nothing waiting: writes the entity's character, or the "&" itself, at w.
  // Returns where the input and the result go on. Decode and DecideWaiting are inlined into both
  // sweeps: as calls they cost a tenth more time on entities cut by tags.
  [[gnu::always_inline]] std::pair<const char16_t*, char16_t*> Decode(const char16_t* p, const char16_t* end,
                                                                      char16_t* w) {
    char16_t decoded = 0;
    const std::size_t length = EntityAt(p, end, decodeAmp_, &decoded);
    if (length == 0) {
      if (const std::size_t cut = CutAt(p, end, decodeAmp_)) {
        // The units up to the "<" are copied here, so that the sweep goes on at the tag.
        Wait(Waiting::kEntity, w);
        for (std::size_t i = 0; i < cut; ++i) w[i] = p[i];
        return {p + cut, w + cut};
      }
      *w = u'&';
      return {p + 1, w + 1};
    }
    *w++ = decoded;
    p += length;
    if (decoded == u'&') {
      const std::size_t j = AmpTailAt(p, end);
      if (j == 4) {
        decodeAmp_ = false;
      } else if (p + j < end && p[j] == u'<') {
        Wait(Waiting::kAmpTail, w);
      }
    }
    return {p, w};
  }

  // Decides what waits, if anything, from the result up to w, when the next unit of the result
  // is an "&" or there is none. Returns the new end of the result.
  char16_t* Decide(char16_t* w) { return waiting_ == Waiting::kNothing ? w : DecideWaiting(w); }

 private:
  [[gnu::always_inline]] char16_t* DecideWaiting(char16_t* w) {
    const Waiting waiting = waiting_;
    waiting_ = Waiting::kNothing;
    char16_t* const at = at_;
    if (waiting == Waiting::kAmpTail) {
      if (AmpTailAt(at, w) == 4) decodeAmp_ = false;
    } else if (waiting == Waiting::kEntity) {
      char16_t decoded = 0;
      if (const std::size_t length = EntityAt(at, w, decodeAmp_, &decoded)) {
        *at = decoded;
        // The units after the entity move up: the destination lies before the source. They are
        // mostly a few, for which a library call costs more than the copy.
        const char16_t* const from = at + length;
        const std::size_t count = static_cast<std::size_t>(w - from);
        if (count <= 16) {
          for (std::size_t i = 0; i < count; ++i) at[1 + i] = from[i];
        } else {
          std::memmove(at + 1, from, count * sizeof(char16_t));
        }
        w -= length - 1;
        if (decoded == u'&' && AmpTailAt(at + 1, w) == 4) decodeAmp_ = false;
      }
    }
    return w;
  }

  enum class Waiting {
    kNothing,  // no entity waits
    kEntity,   // the "&" at at_ begins an entity that a tag cut
    kAmpTail,  // at_ follows a decoded "&amp;": does "amp;" come next?
  };
  void Wait(Waiting waiting, char16_t* at) {
    waiting_ = waiting;
    at_ = at;
  }

  Waiting waiting_ = Waiting::kNothing;
  char16_t* at_ = nullptr;  // where the waiting entity stands in the result; kNothing: unused
  bool decodeAmp_ = true;   // false once the "&amp;" sub-pass has ended
};

}  // namespace

// RemoveHtml as one sweep over the input: line tags replaced, tags removed and entities decoded,
// each unit of the result written once. The sweep is copying (the text between tags), inside a
// tag (from a "<" to its ">", which goes with everything between, or becomes line ends), or
// keeping (after a "<" that no ">" follows: tag removal has ended, everything stays); in each,
// an entity that a tag cut may be waiting in the result.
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
namespace {

// Where the sweep stands: the next unit of the input, and the end of the result so far.
struct Position {
  const char16_t* p;
  char16_t* w;
};

// The result and its room: w may write up to `room`, which Grow moves on.
struct Room {
  scan::Result& result;
  char16_t* end;

  // Room for a step that writes at most eight units at w.
  char16_t* Grow(char16_t* w) {
    w = result.Ensure(w, 8);
    end = result.end();
    return w;
  }
};

// Copying and inside a tag: tags removed, from `at` on. Returns where the sweep stopped: at the
// end of the input, or at a "<" that no ">" follows.
Position Removing(Position at, const char16_t* const end, Room& room, Entities& entities) {
  const char16_t* p = at.p;
  char16_t* w = at.w;
  while (p != end) {
    if (*p != u'<' && *p != u'&') {
      // Copying: the text between tags goes to the result as it stands, up to the next "<" or
      // "&". CopyUpTo writes three units past what it copies; it copies no more than the room
      // holds.
      if (room.end - w < 8) w = room.Grow(w);
      const std::size_t most = static_cast<std::size_t>(room.end - w) - 3;
      const char16_t* const lim = static_cast<std::size_t>(end - p) > most ? p + most : end;
      const std::size_t copied = scan::CopyUpTo<u'<', u'&'>(p, lim, w);
      p += copied;
      w += copied;
      if (p == lim) continue;  // the end, or the room is full
    }
    if (*p == u'&') {
      if (room.end - w < 8) w = room.Grow(w);
      w = entities.Decide(w);
      std::tie(p, w) = entities.Decode(p, end, w);
      continue;
    }
    // Inside a tag: the first ">" after the "<" is the last unit of a line tag two or three units
    // on, or else the end of the tag unless it ends a line tag that starts inside it (such a ">"
    // went with its line tag before the tags were removed). Tags that follow one another are
    // removed in this inner loop.
    for (;;) {
      const char16_t* gt = scan::FindNear<16, u'>'>(p + 1, end);
      if (gt == end) return {p, w};
      const std::ptrdiff_t distance = gt - p;
      if (distance == 2 || distance == 3) {
        if (const std::size_t breaks = LineTagBreaks(p, distance)) {
          if (room.end - w < 8) w = room.Grow(w);
          std::memcpy(w, kBreaks, sizeof kBreaks - sizeof(char16_t));
          w += breaks;
          p = gt + 1;
          break;
        }
      }
      // A line tag that starts after the "<" ends three units on at the earliest.
      if (distance >= 3) {
        while (gt != end && EndsLineTag(gt)) gt = scan::FindNear<16, u'>'>(gt + 1, end);
        if (gt == end) return {p, w};
      }
      p = gt + 1;
      if (p == end || *p != u'<') break;
    }
  }
  return {p, w};
}

// Keeping: from a "<" that no ">" follows to the end, tag removal has ended and every "<" stays;
// only a "<" with a ">" two or three units on can start a line tag.
Position Keeping(Position at, const char16_t* const end, Room& room, Entities& entities) {
  const char16_t* p = at.p;
  char16_t* w = at.w;
  while (p != end) {
    if (room.end - w < 8) w = room.Grow(w);
    const std::size_t most = static_cast<std::size_t>(room.end - w) - 3;
    const char16_t* const lim = static_cast<std::size_t>(end - p) > most ? p + most : end;
    const std::size_t copied = scan::CopyUpToAmpOrShortTag(p, lim, end, w);
    p += copied;
    w += copied;
    if (p == lim) continue;
    if (*p == u'&') {
      w = entities.Decide(w);
      std::tie(p, w) = entities.Decode(p, end, w);
    } else if (const std::size_t length = LineTagAt(p, end)) {
      std::memcpy(w, kBreaks, sizeof kBreaks - sizeof(char16_t));
      w += LineTagBreaks(p, static_cast<std::ptrdiff_t>(length - 1));
      p += length;
    } else {
      *w++ = *p++;
    }
  }
  return {p, w};
}

}  // namespace

std::u16string RemoveHtml(std::u16string_view text) {
  const char16_t* const end = text.data() + text.size();
  // Only "<P>" and "<p>" grow the text, by one unit per three; eight units more let every step
  // store a whole word.
  const std::size_t n = text.size();
  scan::Result result(n + n / 3 + 8, text);
  Room room{result, result.begin()};
  Entities entities;
  Position at = Removing({text.data(), result.begin()}, end, room, entities);
  if (at.p != end) at = Keeping(at, end, room, entities);
  return result.Finish(entities.Decide(at.w));
}
