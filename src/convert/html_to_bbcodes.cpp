#include "html_to_bbcodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using View = std::u16string_view;
constexpr std::size_t kNone = View::npos;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// True when the form lies entirely within the text at pos; never looks past the end.
bool FormAt(View text, std::size_t pos, View form) {
  if (pos > text.size() || form.size() > text.size() - pos) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (text[pos + i] != form[i]) return false;
  }
  return true;
}

// The first c at or after from, or kNone: the answer of text.find(c, from). It tests four units
// per word and two words per step, since every pass and search stops only at "<" or ">" and
// char_traits<char16_t>::find reads one unit at a time.
std::size_t ScanForUnit(View text, std::size_t from, char16_t c) {
  const std::size_t n = text.size();
  if (from >= n) return kNone;
  const char16_t* s = text.data();
  constexpr std::uint64_t kOnes = 0x0001000100010001u;
  constexpr std::uint64_t kHighs = 0x8000800080008000u;
  const std::uint64_t pattern = kOnes * c;
  // A word has a unit equal to c exactly when its xor with the pattern has a zero unit.
  auto hasC = [&](std::uint64_t w) {
    w ^= pattern;
    return ((w - kOnes) & ~w & kHighs) != 0;
  };
  std::size_t p = from;
  for (; p + 8 <= n; p += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, s + p, sizeof a);
    std::memcpy(&b, s + p + 4, sizeof b);
    if (hasC(a) || hasC(b)) break;
  }
  for (; p < n; ++p) {
    if (s[p] == c) return p;
  }
  return kNone;
}

// The same, with the unit at from tested first and inline: in texts dense with "<" the next one
// is often the very next unit.
inline std::size_t FindUnit(View text, std::size_t from, char16_t c) {
  if (from < text.size() && text[from] == c) return from;
  return ScanForUnit(text, from, c);
}

// The first occurrence of a non-empty form at or after from, or kNone: text.find(form, from),
// found as a "<" (or the form's first unit) followed by the rest of the form.
std::size_t FindForm(View text, std::size_t from, View form) {
  for (std::size_t p = FindUnit(text, from, form[0]); p != kNone; p = FindUnit(text, p + 1, form[0])) {
    if (FormAt(text, p, form)) return p;
  }
  return kNone;
}

// One past the ">" of the closing tag at pos (the form, optional blanks, ">"), or kNone when
// there is no such closing tag at pos.
std::size_t ClosingTagEnd(View text, std::size_t pos, View form) {
  if (!FormAt(text, pos, form)) return kNone;
  std::size_t q = pos + form.size();
  while (q < text.size() && IsBlank(text[q])) ++q;
  return q < text.size() && text[q] == u'>' ? q + 1 : kNone;
}

// The answer of the last search for one kind of position in a pass's input. Within a pass the
// search start only moves forward and the input does not change, so an earlier answer at or after
// the new start is still the first one, and "none after here" stays true for every later start.
// Without this, "<font color=" repeated without ">" would rescan the rest of the text per opener.
struct Memo {
  std::size_t from = kNone;
  std::size_t found = kNone;
};

template <typename Search>
std::size_t FindFrom(Memo& memo, std::size_t from, Search search) {
  if (memo.from != kNone && memo.from <= from && (memo.found == kNone || memo.found >= from)) {
    return memo.found;
  }
  memo.from = from;
  memo.found = search(from);
  return memo.found;
}

// Room for a pass's output. Ordinary tags shrink when rewritten; only codes appended or inserted
// for openers without a closing tag grow the text, and never beyond twice its length, so after
// this the pass reallocates at most once instead of once per doubling.
void ReserveOutput(std::u16string& out, std::size_t inputSize) {
  if (inputSize < out.max_size() - 64) out.reserve(inputSize + 64);
}

// The openers of passes 4 to 8, as bits of the mask that SimplePasses returns.
constexpr unsigned kUpperLink = 1;     // "<A HREF"
constexpr unsigned kLowerLink = 2;     // "<a href"
constexpr unsigned kUpperQuoted = 4;   // "<FONT COLOR=\""
constexpr unsigned kLowerQuoted = 8;   // "<font color=\""
constexpr unsigned kUpperColour = 16;  // "<FONT COLOR="
constexpr unsigned kLowerColour = 32;  // "<font color="
constexpr unsigned kUpperLinkEnd = 64;     // "</A"
constexpr unsigned kLowerLinkEnd = 128;    // "</a"
constexpr unsigned kUpperColourEnd = 256;  // "</FONT"
constexpr unsigned kLowerColourEnd = 512;  // "</font"

// The bits of the openers and closing forms of passes 4 to 8 that start at p, a "<".
unsigned OpenersAt(View text, std::size_t p) {
  if (p + 2 >= text.size()) return 0;
  if (text[p + 1] == u'/') {
    switch (text[p + 2]) {
      case u'A': return kUpperLinkEnd;
      case u'a': return kLowerLinkEnd;
      case u'F': return FormAt(text, p, u"</FONT") ? kUpperColourEnd : 0u;
      case u'f': return FormAt(text, p, u"</font") ? kLowerColourEnd : 0u;
      default: return 0;
    }
  }
  switch (text[p + 1]) {
    case u'A': return FormAt(text, p, u"<A HREF") ? kUpperLink : 0u;
    case u'a': return FormAt(text, p, u"<a href") ? kLowerLink : 0u;
    case u'F':
      if (!FormAt(text, p, u"<FONT COLOR=")) return 0;
      return kUpperColour | (FormAt(text, p, u"<FONT COLOR=\"") ? kUpperQuoted : 0u);
    case u'f':
      if (!FormAt(text, p, u"<font color=")) return 0;
      return kLowerColour | (FormAt(text, p, u"<font color=\"") ? kLowerQuoted : 0u);
    default: return 0;
  }
}

// Passes 1 to 3 (bold, italic, underline), from the input into work. In one pass, rewriting the
// first opener left and closing it with the first closing tag left (upper case before lower case)
// gives every opener its code, takes the first min(N, upper) upper-case closing tags and then the
// first min(N - taken, lower) lower-case ones, and appends one closing code for each opener still
// without one. The codes have the forms' lengths and hold no "<", so a pass keeps every other
// occurrence where it stood: the three passes see the same forms at the same places and can share
// one counting sweep and one rewriting sweep; only the appended codes keep the passes' order.
// Every form is "<" x ">" or "</" x ">" with x one of B b I i U u, so the unit after a "<"
// rejects almost every other "<" at once.
//
// The counting sweep also notes which openers and closing forms of passes 4 to 8 the input holds
// (returned as the bits above). No pass makes such a form where its input had none: every pass
// keeps characters, removes them, or writes codes that begin with "[", which no form holds, and
// a "<" that a link keeps in its text is followed by the rest of that text unchanged. So a pass
// whose opener is not in the input has nothing to do and is skipped, and a search for a closing
// form that the input lacks is answered without reading the text.
unsigned SimplePasses(View text, std::u16string& work) {
  // The kind (0 bold, 1 italic, 2 underline) and case of a form letter, or -1.
  auto kindOf = [](char16_t c, bool* upper) {
    switch (c) {
      case u'B': *upper = true; return 0;
      case u'b': *upper = false; return 0;
      case u'I': *upper = true; return 1;
      case u'i': *upper = false; return 1;
      case u'U': *upper = true; return 2;
      case u'u': *upper = false; return 2;
      default: return -1;
    }
  };
  // At p, a "<": sets kind, closing and upper for a form there and returns true, else false.
  const std::size_t n = text.size();
  auto formAt = [&](std::size_t p, int* kind, bool* closing, bool* upper) {
    if (p + 2 >= n) return false;
    if (text[p + 1] == u'/') {
      if (p + 3 >= n || text[p + 3] != u'>') return false;
      *closing = true;
      *kind = kindOf(text[p + 2], upper);
    } else {
      if (text[p + 2] != u'>') return false;
      *closing = false;
      *kind = kindOf(text[p + 1], upper);
    }
    return *kind >= 0;
  };

  std::size_t openers[3] = {0, 0, 0}, uppers[3] = {0, 0, 0}, lowers[3] = {0, 0, 0};
  int kind = 0;
  bool closing = false, upper = false;
  unsigned later = 0;
  for (std::size_t p = FindUnit(text, 0, u'<'); p != kNone; p = FindUnit(text, p + 1, u'<')) {
    if (!formAt(p, &kind, &closing, &upper)) {
      later |= OpenersAt(text, p);
      continue;
    }
    if (!closing) ++openers[kind];
    else if (upper) ++uppers[kind];
    else ++lowers[kind];
  }
  std::size_t upperLeft[3], lowerLeft[3], appended[3], appendedUnits = 0;
  for (int k = 0; k < 3; ++k) {
    upperLeft[k] = std::min(openers[k], uppers[k]);
    lowerLeft[k] = std::min(openers[k] - upperLeft[k], lowers[k]);
    appended[k] = openers[k] - upperLeft[k] - lowerLeft[k];
    appendedUnits += 4 * appended[k];
  }
  if (n < work.max_size() && appendedUnits < work.max_size() - n) work.reserve(n + appendedUnits);
  work.assign(text);
  if (openers[0] + openers[1] + openers[2] == 0) return later;

  static constexpr char16_t kLetters[3] = {u'b', u'i', u'u'};
  for (std::size_t p = FindUnit(text, 0, u'<'); p != kNone; p = FindUnit(text, p + 1, u'<')) {
    if (!formAt(p, &kind, &closing, &upper) || openers[kind] == 0) continue;
    if (!closing) {
      work[p] = u'[';
      work[p + 2] = u']';
      work[p + 1] = kLetters[kind];
    } else if (upper ? upperLeft[kind] > 0 : lowerLeft[kind] > 0) {
      --(upper ? upperLeft[kind] : lowerLeft[kind]);
      work[p] = u'[';
      work[p + 2] = kLetters[kind];
      work[p + 3] = u']';
    }
  }
  for (int k = 0; k < 3; ++k) {
    const char16_t code[] = {u'[', u'/', kLetters[k], u']'};
    std::size_t at = work.size();
    work.resize(at + 4 * appended[k]);
    for (std::size_t i = 0; i < appended[k]; ++i, at += 4) std::memcpy(&work[at], code, sizeof code);
  }
  return later;
}

// The searches of a pass that pairs each opener with a ">" and a closing tag, each going on from
// its last answer. The blanks after a closing form that is no closing tag belong to that form
// alone, so the searches read each character a bounded number of times.
struct PassSearches {
  View in, opener, closing;
  bool closingAbsent;  // the text holds no closing form: every search for one finds none
  Memo openers, greater;

  std::size_t Opener(std::size_t from) {
    return FindFrom(openers, from, [this](std::size_t f) { return FindForm(in, f, opener); });
  }
  std::size_t Greater(std::size_t from) {
    return FindFrom(greater, from, [this](std::size_t f) { return FindUnit(in, f, u'>'); });
  }
  // What ends the element whose content starts at from: the first closing tag or further
  // opener at or after it. Sets *closingTag to the closing tag's position when that comes
  // first, else *furtherOpener to the opener's; the other, or both when there is neither, is
  // kNone. The two cannot start at the same place, and each position is read by one such search
  // only: the next one starts after this one's answer.
  void EndMark(std::size_t from, std::size_t* closingTag, std::size_t* furtherOpener) {
    *closingTag = *furtherOpener = kNone;
    if (closingAbsent) {
      *furtherOpener = Opener(from);
      return;
    }
    for (std::size_t p = FindUnit(in, from, u'<'); p != kNone; p = FindUnit(in, p + 1, u'<')) {
      if (FormAt(in, p, opener)) {
        *furtherOpener = p;
        return;
      }
      if (ClosingTagEnd(in, p, closing) != kNone) {
        *closingTag = p;
        return;
      }
    }
  }
};

// Passes 4 and 5, as one sweep from in to out. Each link ends at the first closing tag or further
// opener after it, so the text before the sweep position holds no opener or closing tag that a
// later link could still find, and every search may go on from where the last one stopped.
// Returns false, leaving out alone, when the pass has nothing to do.
bool LinkPass(View in, std::u16string& out, View opener, View closing, bool closingAbsent) {
  PassSearches find{in, opener, closing, closingAbsent, {}, {}};
  if (find.Opener(0) == kNone) return false;

  const std::size_t n = in.size();
  out.clear();
  ReserveOutput(out, n);
  std::size_t pos = 0;
  for (;;) {
    const std::size_t o = find.Opener(pos);
    if (o == kNone) break;
    out.append(in.substr(pos, o - pos));
    out.append(u"[url=");

    // The href value: blanks, "=", blanks, then a quoted or unquoted value.
    std::size_t v = o + opener.size();
    while (v < n && IsBlank(in[v])) ++v;
    bool hasValue = false;
    char16_t quote = 0;
    if (v < n && in[v] == u'=') {
      hasValue = true;
      ++v;
      while (v < n && IsBlank(in[v])) ++v;
      if (v < n && (in[v] == u'"' || in[v] == u'\'')) quote = in[v++];
    }

    const std::size_t gt = find.Greater(v);
    if (gt == kNone) {
      // A cut-off tag: what was read became "[url=", the rest stays and gets no closing code.
      pos = v;
      continue;
    }

    // The address ends at its closing mate (quoted) or a blank (unquoted), and in either case at
    // a "<" or the ">": it never holds a tag that the removal below or a later search could see.
    std::size_t e = v;
    if (hasValue) {
      while (e < gt && in[e] != u'<' && (quote != 0 ? in[e] != quote : !IsBlank(in[e]))) ++e;
    }
    out.append(in.substr(v, e - v));
    out.push_back(u']');

    const std::size_t textStart = gt + 1;
    std::size_t c = kNone, f = kNone;
    find.EndMark(textStart, &c, &f);
    if (c != kNone && (f == kNone || c < f)) {
      RemoveTagsInRange(in, textStart, c, out);
      out.append(u"[/url]");
      pos = ClosingTagEnd(in, c, closing);
    } else if (f != kNone) {
      // The further opener ends this link and is rewritten in the next round.
      RemoveTagsInRange(in, textStart, f, out);
      out.append(u"[/url]");
      pos = f;
    } else {
      RemoveTagsInRange(in, textStart, n, out);
      out.append(u"[/url]");
      pos = n;
    }
  }
  out.append(in.substr(pos));
  return true;
}

// Passes 6 and 7, as one sweep; opener ends in its quotation mark. Each colour ends at the first
// closing tag or further opener after its bracket, so, as with links, the searches go on forward.
bool QuotedColourPass(View in, std::u16string& out, View opener, View closing,
                      bool closingAbsent) {
  PassSearches find{in, opener, closing, closingAbsent, {}, {}};
  if (find.Opener(0) == kNone) return false;

  const std::size_t n = in.size();
  out.clear();
  ReserveOutput(out, n);
  std::size_t pos = 0;
  for (;;) {
    const std::size_t o = find.Opener(pos);
    if (o == kNone) break;
    out.append(in.substr(pos, o - pos));
    out.append(u"[color=");
    const std::size_t v = o + opener.size();
    const std::size_t gt = find.Greater(v);
    if (gt == kNone) {
      pos = v;
      continue;
    }
    // The value runs to the closing quotation mark, or to the ">" without one; the rest of the
    // tag is dropped.
    std::size_t e = v;
    while (e < gt && in[e] != u'"') ++e;
    out.append(in.substr(v, e - v));
    out.push_back(u']');
    pos = gt + 1;

    std::size_t c = kNone, f = kNone;
    find.EndMark(pos, &c, &f);
    if (c != kNone && (f == kNone || c < f)) {
      out.append(in.substr(pos, c - pos));
      out.append(u"[/color]");
      pos = ClosingTagEnd(in, c, closing);
    } else if (f != kNone) {
      out.append(in.substr(pos, f - pos));
      out.append(u"[/color]");
      pos = f;
    } else {
      out.append(in.substr(pos));
      out.append(u"[/color]");
      pos = n;
    }
  }
  out.append(in.substr(pos));
  return true;
}

enum Mark : unsigned char { kPlain = 0, kOpener, kBracket, kClosingTag, kUsedGreater };

// The next closing tag of the form at or after from that no earlier colour has taken and whose
// ">" is not an earlier colour's bracket.
std::size_t FindFreeClosingTag(View in, const std::vector<unsigned char>& marks, std::size_t from,
                               View form, std::size_t* end) {
  for (std::size_t p = FindForm(in, from, form); p != kNone; p = FindForm(in, p + 1, form)) {
    const std::size_t e = ClosingTagEnd(in, p, form);
    if (e != kNone && marks[p] == kPlain && marks[e - 1] == kPlain) {
      *end = e;
      return p;
    }
  }
  return kNone;
}

// Pass 8. All upper-case openers are handled before the lower-case ones, each taking the first
// ">" after it that is still a ">" and then the first closing tag after that which is still in
// the text (upper case first). The rewrites keep the other forms where they stood, so the pass
// first marks, in the input, what each opener takes, and then writes the text once.
//
// Why the marking is linear: within one phase, openers come in text order and the ">" each takes
// lies after the one taken before it (the ones in between were taken already), and the same holds
// for the closing tags of each case; so one forward cursor per kind suffices in each phase.
// forms holds the bits of the forms that the text may hold; a search for any other finds none.
bool UnquotedColourPass(View in, std::u16string& out, std::vector<unsigned char>& marks,
                        unsigned forms) {
  static constexpr View kOpeners[] = {u"<FONT COLOR=", u"<font color="};
  static constexpr unsigned kOpenerBits[] = {kUpperColour, kLowerColour};
  static constexpr View kUpperClosing = u"</FONT";
  static constexpr View kLowerClosing = u"</font";
  auto holds = [&](int i) {
    return (forms & kOpenerBits[i]) != 0 && FindForm(in, 0, kOpeners[i]) != kNone;
  };
  if (!holds(0) && !holds(1)) return false;

  const std::size_t n = in.size();
  marks.assign(n, kPlain);
  std::size_t appended = 0;
  for (int i = 0; i < 2; ++i) {
    if ((forms & kOpenerBits[i]) == 0) continue;
    const View opener = kOpeners[i];
    std::size_t greaterFrom = 0;  // every ">" before it is taken, for the openers still to come
    // likewise for the closing tags of each case
    std::size_t upperFrom = (forms & kUpperColourEnd) != 0 ? 0 : n;
    std::size_t lowerFrom = (forms & kLowerColourEnd) != 0 ? 0 : n;
    for (std::size_t o = FindForm(in, 0, opener); o != kNone;
         o = FindForm(in, o + opener.size(), opener)) {
      marks[o] = kOpener;
      std::size_t g = std::max(o + opener.size(), greaterFrom);
      for (g = FindUnit(in, g, u'>'); g != kNone && marks[g] != kPlain; g = FindUnit(in, g + 1, u'>')) {
      }
      if (g == kNone) g = n;
      greaterFrom = g < n ? g + 1 : n;
      if (g >= n) continue;  // no ">" left: rewritten, no closing code
      marks[g] = kBracket;

      std::size_t end = 0;
      std::size_t c = kNone;
      if (upperFrom < n) {
        c = FindFreeClosingTag(in, marks, std::max(g + 1, upperFrom), kUpperClosing, &end);
        upperFrom = c != kNone ? c + 1 : n;
      }
      if (c == kNone && lowerFrom < n) {
        c = FindFreeClosingTag(in, marks, std::max(g + 1, lowerFrom), kLowerClosing, &end);
        lowerFrom = c != kNone ? c + 1 : n;
      }
      if (c != kNone) {
        marks[c] = kClosingTag;
        marks[end - 1] = kUsedGreater;
      } else {
        ++appended;
      }
    }
  }

  out.clear();
  ReserveOutput(out, n);
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t p = 0; p < n;) {
    if (marks[p] == kPlain) {
      // Eight unmarked characters at a time.
      std::uint64_t word = 0;
      while (p + 8 <= n && (std::memcpy(&word, &marks[p], sizeof word), word == 0)) p += 8;
      while (p < n && marks[p] == kPlain) ++p;
      continue;
    }
    out.append(in.substr(run, p - run));
    if (marks[p] == kOpener) {
      out.append(u"[color=");
      p += kOpeners[0].size();
    } else if (marks[p] == kBracket) {
      out.push_back(u']');
      ++p;
    } else {  // kClosingTag
      out.append(u"[/color]");
      const std::size_t upperEnd = ClosingTagEnd(in, p, kUpperClosing);
      p = upperEnd != kNone ? upperEnd : ClosingTagEnd(in, p, kLowerClosing);
    }
    run = p;
  }
  out.append(in.substr(run));
  for (std::size_t i = 0; i < appended; ++i) out.append(u"[/color]");
  return true;
}

}  // namespace

std::size_t RemoveTagsInRange(std::u16string_view text, std::size_t start, std::size_t end,
                              std::u16string& out) {
  const View range = text.substr(0, std::min(end, text.size()));
  std::size_t pos = std::min(start, range.size());
  std::size_t removed = 0;
  while (pos < range.size()) {
    const std::size_t lt = FindUnit(range, pos, u'<');
    if (lt == kNone) break;
    const std::size_t gt = FindUnit(range, lt + 1, u'>');
    if (gt == kNone) break;  // the "<" stays, with the rest of the range
    out.append(range.substr(pos, lt - pos));
    removed += gt + 1 - lt;
    pos = gt + 1;
  }
  out.append(range.substr(pos));
  return range.size() - removed;
}

std::u16string HtmlToBBCodes(std::u16string_view text) {
  // Every pass needs a "<" to change anything, and none writes one.
  if (FindUnit(text, 0, u'<') == kNone) return std::u16string(text);
  std::u16string work;
  const unsigned forms = SimplePasses(text, work);

  // Passes 4 to 8 write into the spare buffer; the two buffers trade places after each pass
  // that changed something.
  std::u16string spare;
  if ((forms & kUpperLink) &&
      LinkPass(work, spare, u"<A HREF", u"</A", (forms & kUpperLinkEnd) == 0)) {
    work.swap(spare);
  }
  if ((forms & kLowerLink) &&
      LinkPass(work, spare, u"<a href", u"</a", (forms & kLowerLinkEnd) == 0)) {
    work.swap(spare);
  }
  if ((forms & kUpperQuoted) &&
      QuotedColourPass(work, spare, u"<FONT COLOR=\"", u"</FONT", (forms & kUpperColourEnd) == 0)) {
    work.swap(spare);
  }
  if ((forms & kLowerQuoted) &&
      QuotedColourPass(work, spare, u"<font color=\"", u"</font", (forms & kLowerColourEnd) == 0)) {
    work.swap(spare);
  }
  std::vector<unsigned char> marks;
  if ((forms & (kUpperColour | kLowerColour)) && UnquotedColourPass(work, spare, marks, forms)) {
    work.swap(spare);
  }
  return work;
}
