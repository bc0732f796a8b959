#include "remove_html.h"

#include <cstddef>
#include <cstring>

#include "text_scan.h"

namespace {

using scan::FindAny;
using scan::FormAt;
using scan::kNone;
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

// True when a line tag can start at the "<" at pos: the unit after it is one of P p / B b H h.
// Checked before LineTagAt, so a run of other "<" costs one comparison each.
inline bool MayStartLineTag(View text, std::size_t pos) {
  if (pos + 1 >= text.size()) return false;
  switch (text[pos + 1]) {
    case u'P': case u'p': case u'/': case u'B': case u'b': case u'H': case u'h':
      return true;
    default:
      return false;
  }
}

// The replacement of a line tag of that length: "<P>"-like (3) and "</P>"-like (4, with "/")
// tags become CR LF CR LF, the line-break and rule tags CR LF.
View LineTagReplacement(View text, std::size_t pos, std::size_t length) {
  return length == 3 || text[pos + 1] == u'/' ? View(u"\r\n\r\n") : View(u"\r\n");
}

// True when the ">" at pos is the last character of a line tag.
bool EndsLineTag(View text, std::size_t pos) {
  const char16_t last = text[pos - 1];  // pos > 0: called for a ">" after a "<"
  if (last != u'P' && last != u'p' && last != u'R' && last != u'r') return false;
  return (pos >= 2 && LineTagAt(text, pos - 2) == 3) || (pos >= 3 && LineTagAt(text, pos - 3) == 4);
}

// text[pos, end) appended to out with its line tags replaced. Only a "<" that starts a line tag
// ends a piece of plain copy.
void AppendWithLineTags(View text, std::size_t pos, std::u16string& out) {
  const std::size_t n = text.size();
  std::size_t run = pos;  // start of the characters not yet copied
  for (std::size_t lt = pos; lt < n; ++lt) {
    if (text[lt] != u'<') {
      lt = FindAny<u'<'>(text, lt + 1);
      if (lt == kNone) break;
    }
    const std::size_t length = MayStartLineTag(text, lt) ? LineTagAt(text, lt) : 0;
    if (length == 0) continue;
    if (lt != run) out.append(text.data() + run, lt - run);
    out.append(LineTagReplacement(text, lt, length));
    lt += length - 1;
    run = lt + 1;
  }
  out.append(text, run, n - run);
}

// The first two passes, line tags and then tag removal, as one sweep from the input into out.
// The line-tag pass alone is one left-to-right sweep: every form begins with its only U+003C
// LESS-THAN SIGN and ends with its only U+003E GREATER-THAN SIGN, so two occurrences never
// overlap, and CR LF contains no character of any form, so a replacement never completes a new
// occurrence. A form therefore occurs exactly where it matches the input. Tag removal then runs on
// that result (restarting at the beginning after each removal only finds the next "<" after the
// removed span, so it too is one sweep): each "<" left goes with everything through the next ">"
// left, and a "<" with no ">" left after it ends the removal, it and the rest staying. In the
// input, the ">"s the first pass leaves are exactly those that do not end a line tag (a line tag
// that ended in a removed span would contain that span's "<"), and a line tag inside a removed
// span goes with the span. So "a<x<br>y" keeps the unclosed "<x" and gets a line end.
void ReplaceLineTagsAndRemoveTags(View text, std::u16string& out) {
  const std::size_t n = text.size();
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t lt = run; lt < n; lt = run) {
    if (text[lt] != u'<') {
      lt = FindAny<u'<'>(text, lt + 1);
      if (lt == kNone) break;
      out.append(text.data() + run, lt - run);
    }
    const std::size_t length = MayStartLineTag(text, lt) ? LineTagAt(text, lt) : 0;
    if (length != 0) {
      out.append(LineTagReplacement(text, lt, length));
      run = lt + length;
      continue;
    }
    // Tags are short: the ">" is looked for unit by unit.
    std::size_t gt = lt + 1;
    while (gt < n && (text[gt] != u'>' || EndsLineTag(text, gt))) ++gt;
    if (gt == n) {
      // No ">" left after this "<": it and everything after it stay, line tags replaced.
      AppendWithLineTags(text, lt, out);
      return;
    }
    run = gt + 1;
  }
  out.append(text, run, n - run);
}

// Entity decoding, in place, all five entities in one sweep. That equals five sub-passes because
// entities never overlap (each begins with its only "&" and ends with its only ";") and no decoded
// character can begin or complete an entity of an earlier sub-pass; decoding is one level deep
// because the cursor moves past what it wrote. The "&amp;" sub-pass alone can end early: when the
// "&" just decoded reads "&amp;" again with the following "amp;", the next search from the start
// finds an occurrence at the remembered position, so from there on "&amp;" stays encoded.
// The text between two "&" moves in one piece, and not at all before the first decoded entity.
void DecodeEntities(std::u16string& s) {
  const View text(s);  // reads stay at or after the write position
  char16_t* const d = &s[0];
  const std::size_t n = text.size();
  std::size_t read = 0;
  std::size_t write = 0;
  bool decodeAmp = true;
  // Moves text[read, end) to the write position; entities stand close together in the texts
  // where this matters, so short runs move unit by unit rather than through a library call.
  auto moveTo = [&](std::size_t end) {
    if (write != read) {
      // Forward, never onto units still to be read: write < read.
      if (end - read <= 16) {
        for (std::size_t i = read; i < end; ++i) d[write + i - read] = d[i];
      } else {
        std::memmove(d + write, d + read, (end - read) * sizeof(char16_t));
      }
    }
    write += end - read;
    read = end;
  };
  for (std::size_t amp = FindAny<u'&'>(text, 0); amp != kNone; amp = FindAny<u'&'>(text, read)) {
    moveTo(amp);
    char16_t decoded = 0;
    std::size_t length = 0;
    if (read + 1 < n) {
      switch (text[read + 1]) {
        case u'q':
          if (FormAt(text, read, u"&quot;")) decoded = u'"', length = 6;
          break;
        case u'l':
          if (FormAt(text, read, u"&lt;")) decoded = u'<', length = 4;
          break;
        case u'g':
          if (FormAt(text, read, u"&gt;")) decoded = u'>', length = 4;
          break;
        case u'a':
          if (FormAt(text, read, u"&apos;")) decoded = u'\'', length = 6;
          else if (decodeAmp && FormAt(text, read, u"&amp;")) decoded = u'&', length = 5;
          break;
        default:
          break;
      }
    }
    if (length == 0) {
      moveTo(read + 1);  // a plain "&"
      continue;
    }
    d[write++] = decoded;
    read += length;
    if (decoded == u'&' && FormAt(text, read, u"amp;")) decodeAmp = false;
  }
  moveTo(n);
  s.resize(write);
}

}  // namespace

std::u16string RemoveHtml(std::u16string_view text) {
  std::u16string out;
  // Only "<P>" and "<p>" grow the text, by one unit per three, so this is the only allocation.
  out.reserve(text.size() + text.size() / 3);
  ReplaceLineTagsAndRemoveTags(text, out);
  DecodeEntities(out);
  return out;
}
