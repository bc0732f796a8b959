#include "html_to_bbcodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text_scan.h"

namespace {

using scan::FindAny;
using scan::FindAnyNear;
using scan::IsBlank;
using scan::kNone;
using scan::View;

// True when the form lies entirely within the text at pos; never looks past the end. The same
// answer as scan::FormAt, four units per comparison: the forms here are up to 13 units long.
inline bool FormAt(View text, std::size_t pos, View form) {
  if (pos > text.size() || form.size() > text.size() - pos) return false;
  const char16_t* s = text.data() + pos;
  const char16_t* f = form.data();
  std::size_t i = 0;
  for (; i + 4 <= form.size(); i += 4) {
    if (scan::WordAt(s, i) != scan::WordAt(f, i)) return false;
  }
  for (; i < form.size(); ++i) {
    if (s[i] != f[i]) return false;
  }
  return true;
}

// The openers and closing forms of passes 4 to 8.
constexpr View kUpperLinkOpener = u"<A HREF";
constexpr View kLowerLinkOpener = u"<a href";
constexpr View kUpperColourOpener = u"<FONT COLOR=";
constexpr View kLowerColourOpener = u"<font color=";
constexpr View kUpperQuotedOpener = u"<FONT COLOR=\"";
constexpr View kLowerQuotedOpener = u"<font color=\"";
constexpr View kUpperLinkClosing = u"</A";
constexpr View kLowerLinkClosing = u"</a";
constexpr View kUpperColourClosing = u"</FONT";
constexpr View kLowerColourClosing = u"</font";

constexpr View kColourCode = u"[color=";
constexpr View kColourEnd = u"[/color]";

// One past the ">" of the closing tag at pos (the form, optional blanks, ">"), or kNone when
// there is no such closing tag at pos.
std::size_t ClosingTagEnd(View text, std::size_t pos, View form) {
  if (!FormAt(text, pos, form)) return kNone;
  std::size_t q = pos + form.size();
  while (q < text.size() && IsBlank(text[q])) ++q;
  return q < text.size() && text[q] == u'>' ? q + 1 : kNone;
}

// NextUnit past its first two units.
template <char16_t C>
std::size_t NextUnitInWords(const char16_t* s, std::size_t p, std::size_t n) {
  using scan::FirstMarked;
  using scan::HasUnit;
  using scan::UnitsEqual;
  using scan::WordAt;
  for (; p + 8 <= n; p += 8) {
    const std::uint64_t a = WordAt(s, p), b = WordAt(s, p + 4);
    if ((HasUnit(a, C) | HasUnit(b, C)) == 0) continue;
    // HasUnit tells exactly whether a word holds C, so one of the two marks it.
    const std::uint64_t marks = UnitsEqual(a, C);
    return marks != 0 ? p + FirstMarked(marks) : p + 4 + FirstMarked(UnitsEqual(b, C));
  }
  for (; p < n; ++p) {
    if (s[p] == C) return p;
  }
  return kNone;
}

// The first position at or after from whose unit is C, or kNone: the answer of FindAnyNear<C>.
// FindAnyNear finds the word that holds the stop and then tests its units one by one; this takes
// the stop's place from the word's marks. Where stops come every few dozen units at no regular
// distance, as in chat markup, that saves the mispredicted tests per stop; where they come a few
// units apart, each stop waits for the arithmetic of the last, and FindAnyNear is faster. The
// four units at from are tested first, inline, as FindAnyNear does.
template <char16_t C>
inline std::size_t NextUnit(View text, std::size_t from) {
  const char16_t* s = text.data();
  const std::size_t n = text.size();
  if (from + 4 <= n) {
    if (s[from] == C) return from;
    if (s[from + 1] == C) return from + 1;
    if (s[from + 2] == C) return from + 2;
    if (s[from + 3] == C) return from + 3;
    from += 4;
  }
  return NextUnitInWords<C>(s, from, n);
}

// The first position at or after from where form, which begins with "<", stands; or kNone.
// Every "<" is a stop: in markup, where a tag comes every few dozen units, the eight-unit steps
// between them and one test per tag cost less than testing two units at every position.
std::size_t FindTag(View text, std::size_t from, View form) {
  for (std::size_t p = NextUnit<u'<'>(text, from); p != kNone; p = NextUnit<u'<'>(text, p + 1)) {
    if (FormAt(text, p, form)) return p;
  }
  return kNone;
}

// Room for a pass's output: tags shrink when rewritten; only the codes appended or inserted for
// openers without a closing tag grow the text.
void ClearAndReserve(std::u16string& out, std::size_t inputSize) {
  out.clear();
  if (inputSize < out.max_size() - 64) out.reserve(inputSize + 64);
}

// ---- Passes 1 to 3: bold, italic, underline ------------------------------------------------

// A form of passes 1 to 3 at a "<": "<x>" or "</x>" with x one of B b I i U u.
struct SimpleForm {
  int kind;      // 0 bold, 1 italic, 2 underline
  bool closing;  // "</x>"
  bool upper;    // x in upper case
};

inline bool SimpleFormAt(View text, std::size_t p, SimpleForm* form) {
  const std::size_t n = text.size();
  if (p + 2 >= n) return false;
  form->closing = text[p + 1] == u'/';
  const std::size_t letter = form->closing ? p + 2 : p + 1;
  if (letter + 1 >= n || text[letter + 1] != u'>') return false;
  switch (text[letter]) {
    case u'B': form->kind = 0, form->upper = true; return true;
    case u'b': form->kind = 0, form->upper = false; return true;
    case u'I': form->kind = 1, form->upper = true; return true;
    case u'i': form->kind = 1, form->upper = false; return true;
    case u'U': form->kind = 2, form->upper = true; return true;
    case u'u': form->kind = 2, form->upper = false; return true;
    default: return false;
  }
}

// The openers of passes 4 to 8 that the input holds, as bits. No pass makes such a form where
// its input had none (every pass keeps characters, removes them, or writes codes that begin with
// "[", which no form holds), so a pass whose opener's bit is clear has nothing to do.
constexpr unsigned kUpperLink = 1;     // "<A HREF"
constexpr unsigned kLowerLink = 2;     // "<a href"
constexpr unsigned kUpperQuoted = 4;   // "<FONT COLOR=\""
constexpr unsigned kLowerQuoted = 8;   // "<font color=\""
constexpr unsigned kUpperColour = 16;  // "<FONT COLOR="
constexpr unsigned kLowerColour = 32;  // "<font color="

inline unsigned LaterOpenerAt(View text, std::size_t p) {
  if (p + 2 >= text.size()) return 0;
  switch (text[p + 1]) {
    case u'A': return FormAt(text, p, kUpperLinkOpener) ? kUpperLink : 0u;
    case u'a': return FormAt(text, p, kLowerLinkOpener) ? kLowerLink : 0u;
    case u'F':
      if (!FormAt(text, p, kUpperColourOpener)) return 0;
      return kUpperColour | (FormAt(text, p, kUpperQuotedOpener) ? kUpperQuoted : 0u);
    case u'f':
      if (!FormAt(text, p, kLowerColourOpener)) return 0;
      return kLowerColour | (FormAt(text, p, kLowerQuotedOpener) ? kLowerQuoted : 0u);
    default: return 0;
  }
}

// The units that may follow the "<" of a form of any pass: "/" and the first letters of the tag
// names, a b f i u in either case.
struct FormStarts {
  bool may[128] = {};
  constexpr FormStarts() {
    for (const char16_t c : View(u"/ABFIUabfiu")) may[c] = true;
  }
};
constexpr FormStarts kFormStarts;

// False when no form of any pass begins with "<" and c. Most "<" that open other tags or none
// are passed over on this one test.
inline bool MayBeginForm(char16_t c) { return c < 128 && kFormStarts.may[c]; }

// Passes 1 to 3, from the input into work; returns the bits of the later openers present.
//
// In one pass, rewriting the first opener left and closing it with the first closing tag left
// (upper case before lower case) gives every opener its code, takes the first min(N, upper)
// upper-case closing tags and then the first min(N - taken, lower) lower-case ones, and appends
// one closing code for each opener still without one. The codes have the forms' lengths and
// hold no "<", so a pass keeps every other form where it stood: the three passes see the same
// forms at the same places and share one counting sweep, which notes where the forms stand, and
// one rewriting of a copy at those places; only the appended codes keep the passes' order.
unsigned SimplePasses(View text, std::u16string& work) {
  std::size_t openers[3] = {0, 0, 0}, uppers[3] = {0, 0, 0}, lowers[3] = {0, 0, 0};
  unsigned later = 0;
  const std::size_t n = text.size();
  std::vector<std::size_t> forms;  // where the forms stand, in text order
  SimpleForm f{};
  // Every text with a "<" comes through this sweep, runs of "<" or of short tags too, so it
  // looks for the next "<" near first and, after a "<" that begins no form, takes the next unit
  // when it is one.
  for (std::size_t p = FindAnyNear<u'<'>(text, 0); p != kNone && p + 1 < n;) {
    const char16_t next = text[p + 1];
    if (!MayBeginForm(next)) {
      p = next == u'<' ? p + 1 : FindAnyNear<u'<'>(text, p + 2);
      continue;
    }
    if (!SimpleFormAt(text, p, &f)) {
      later |= LaterOpenerAt(text, p);
    } else {
      forms.push_back(p);
      if (!f.closing) ++openers[f.kind];
      else ++(f.upper ? uppers : lowers)[f.kind];
    }
    p = FindAnyNear<u'<'>(text, p + 1);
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
  for (const std::size_t p : forms) {
    SimpleFormAt(text, p, &f);
    if (openers[f.kind] == 0) continue;
    std::size_t& left = (f.upper ? upperLeft : lowerLeft)[f.kind];
    if (f.closing && left == 0) continue;  // left over: stays for RemoveHtml
    if (f.closing) --left;
    work[p] = u'[';
    work[p + (f.closing ? 2 : 1)] = kLetters[f.kind];
    work[p + (f.closing ? 3 : 2)] = u']';
  }
  std::size_t at = work.size();
  work.resize(at + appendedUnits);
  for (int k = 0; k < 3; ++k) {
    const char16_t code[] = {u'[', u'/', kLetters[k], u']'};
    for (std::size_t i = 0; i < appended[k]; ++i, at += 4) std::memcpy(&work[at], code, sizeof code);
  }
  return later;
}

// ---- Passes 4 to 7: links and quoted colours ------------------------------------------------

// A pass that pairs each opener with a ">" and then a closing tag or the next opener.
struct Element {
  View opener;   // "<a href" or "<font color=\"", in one case
  View closing;  // "</a" or "</font", in the same case
  View code;     // "[url=" or "[color="
  View endCode;  // "[/url]" or "[/color]"
  bool link;     // a link: its value is an href value, and the tags of its text are removed
};

// Where the value of the opener at o begins. A colour's value follows its quotation mark; a
// link's follows blanks, "=", blanks and an optional quotation mark or apostrophe, which is
// returned in *quote (0 for none); *hasValue is false when there is no "=".
std::size_t ValueStart(View in, std::size_t o, const Element& e, char16_t* quote, bool* hasValue) {
  std::size_t v = o + e.opener.size();
  *quote = 0;
  *hasValue = true;
  if (!e.link) return v;
  const std::size_t n = in.size();
  while (v < n && IsBlank(in[v])) ++v;
  if (v >= n || in[v] != u'=') {
    *hasValue = false;
    return v;
  }
  ++v;
  while (v < n && IsBlank(in[v])) ++v;
  if (v < n && (in[v] == u'"' || in[v] == u'\'')) *quote = in[v++];
  return v;
}

// Where the value that begins at v ends, before the tag's ">" at gt. A colour's value ends at the
// closing quotation mark; a link's at its closing mate (quoted) or a blank (unquoted), and in
// either case at a "<", so that it never holds a tag.
std::size_t ValueEnd(View in, std::size_t v, std::size_t gt, const Element& e, char16_t quote,
                     bool hasValue) {
  std::size_t end = v;
  if (!e.link) {
    while (end < gt && in[end] != u'"') ++end;
  } else if (hasValue) {
    while (end < gt && in[end] != u'<' && (quote != 0 ? in[end] != quote : !IsBlank(in[end]))) ++end;
  }
  return end;
}

// The end of the element whose content begins at from: the first closing tag or further opener
// at or after it, or the end of the text. *closingEnd is one past the closing tag's ">", or kNone
// when the end is not a closing tag.
std::size_t ContentEnd(View in, std::size_t from, const Element& e, std::size_t* closingEnd) {
  *closingEnd = kNone;
  for (std::size_t p = NextUnit<u'<'>(in, from); p != kNone; p = NextUnit<u'<'>(in, p + 1)) {
    if (FormAt(in, p, e.opener)) return p;
    *closingEnd = ClosingTagEnd(in, p, e.closing);
    if (*closingEnd != kNone) return p;
  }
  return in.size();
}

// One of passes 4 to 7 as one sweep from in to out; false, with out untouched, when the text
// holds no opener. Each element ends at the first closing tag or further opener after its ">",
// so nothing before the sweep position can still be found by a later element: every search goes
// on from where the last one stopped. An opener after the last ">" of the text is cut off: it
// is rewritten, gets no "]" and no closing code, and costs no search.
bool ElementPass(View in, std::u16string& out, const Element& e) {
  std::size_t o = FindTag(in, 0, e.opener);
  if (o == kNone) return false;
  const std::size_t n = in.size();
  const std::size_t lastGreater = in.find_last_of(u'>');
  ClearAndReserve(out, n);
  std::size_t pos = 0;  // the input before it is written
  for (; o != kNone; o = FindTag(in, pos, e.opener)) {
    out.append(in.data() + pos, o - pos);
    out.append(e.code.data(), e.code.size());
    char16_t quote;
    bool hasValue;
    const std::size_t v = ValueStart(in, o, e, &quote, &hasValue);
    if (lastGreater == kNone || v > lastGreater) {
      pos = v;  // the rest of the tag stays as it is
      continue;
    }
    const std::size_t gt = FindAnyNear<u'>'>(in, v);
    out.append(in.data() + v, ValueEnd(in, v, gt, e, quote, hasValue) - v);
    out.push_back(u']');

    std::size_t closingEnd;
    const std::size_t end = ContentEnd(in, gt + 1, e, &closingEnd);
    if (e.link) RemoveTagsInRange(in, gt + 1, end, out);
    else out.append(in.data() + gt + 1, end - (gt + 1));
    out.append(e.endCode.data(), e.endCode.size());
    pos = closingEnd != kNone ? closingEnd : end;
  }
  out.append(in.data() + pos, n - pos);
  return true;
}

// ---- Pass 8: unquoted colours ----------------------------------------------------------------

enum Mark : unsigned char { kPlain = 0, kOpener, kBracket, kClosingTag, kUsedGreater };

// A closing tag of pass 8: where it begins and one past its ">".
struct ClosingTag {
  std::size_t pos, end;
};

// Pass 8. All upper-case openers are handled before the lower-case ones, each taking the first
// ">" after it that is still a ">" and then the first closing tag after that which is still in
// the text (upper case first). The rewrites keep the other forms where they stood, so the pass
// first finds the openers and closing tags of the input in one sweep, then marks, in the input,
// what each opener takes, and then writes the text once.
//
// Within one case, openers come in text order and the ">" each takes lies after the one taken
// before it (those in between were taken already), and likewise for the closing tags of each
// case; so one forward cursor per kind suffices in each phase, and the marking is linear. A
// closing tag that a cursor passes over (before the ">" just taken, taken, or ending in a ">"
// taken as a bracket) cannot be taken later in the phase.
bool UnquotedColourPass(View in, std::u16string& out) {
  static constexpr View kOpeners[] = {kUpperColourOpener, kLowerColourOpener};
  static constexpr View kClosings[] = {kUpperColourClosing, kLowerColourClosing};
  const std::size_t n = in.size();
  std::vector<std::size_t> openers[2];
  std::vector<ClosingTag> closings[2];
  for (std::size_t p = NextUnit<u'<'>(in, 0); p != kNone; p = NextUnit<u'<'>(in, p + 1)) {
    if (p + 1 >= n) break;
    const char16_t c = in[p + 1];
    if (c == u'/') {
      for (int k = 0; k < 2; ++k) {
        const std::size_t end = ClosingTagEnd(in, p, kClosings[k]);
        if (end != kNone) closings[k].push_back({p, end});
      }
    } else if (c == u'F' || c == u'f') {
      const int i = c == u'F' ? 0 : 1;
      if (FormAt(in, p, kOpeners[i])) openers[i].push_back(p);
    }
  }
  if (openers[0].empty() && openers[1].empty()) return false;

  std::vector<unsigned char> marks(n, kPlain);
  std::size_t appended = 0;
  for (int i = 0; i < 2; ++i) {
    std::size_t greaterFrom = 0;         // the ">"s before it are taken
    std::size_t nextClosing[2] = {0, 0};  // the closing tags before these are taken
    for (const std::size_t o : openers[i]) {
      marks[o] = kOpener;
      std::size_t g = FindAnyNear<u'>'>(in, std::max(o + kOpeners[i].size(), greaterFrom));
      while (g != kNone && marks[g] != kPlain) g = FindAny<u'>'>(in, g + 1);
      greaterFrom = g == kNone ? n : g + 1;
      if (g == kNone) continue;  // no ">" left: rewritten, no closing code
      marks[g] = kBracket;

      const ClosingTag* taken = nullptr;
      for (int k = 0; k < 2 && taken == nullptr; ++k) {
        std::size_t& next = nextClosing[k];
        const std::vector<ClosingTag>& tags = closings[k];
        while (next < tags.size() && (tags[next].pos <= g || marks[tags[next].pos] != kPlain ||
                                      marks[tags[next].end - 1] != kPlain)) {
          ++next;
        }
        if (next < tags.size()) taken = &tags[next++];
      }
      if (taken == nullptr) {
        ++appended;
        continue;
      }
      marks[taken->pos] = kClosingTag;
      marks[taken->end - 1] = kUsedGreater;
    }
  }

  ClearAndReserve(out, n);
  std::size_t run = 0;  // the input before it is written
  for (std::size_t p = 0; p < n;) {
    if (marks[p] == kPlain || marks[p] == kUsedGreater) {
      // Eight unmarked characters at a time.
      std::uint64_t word;
      while (p + 8 <= n && (std::memcpy(&word, &marks[p], sizeof word), word == 0)) p += 8;
      while (p < n && (marks[p] == kPlain || marks[p] == kUsedGreater)) ++p;
      continue;
    }
    out.append(in.data() + run, p - run);
    if (marks[p] == kOpener) {
      out.append(kColourCode.data(), kColourCode.size());
      p += kOpeners[0].size();
    } else if (marks[p] == kBracket) {
      out.push_back(u']');
      ++p;
    } else {
      out.append(kColourEnd.data(), kColourEnd.size());
      const std::size_t upperEnd = ClosingTagEnd(in, p, kClosings[0]);
      p = upperEnd != kNone ? upperEnd : ClosingTagEnd(in, p, kClosings[1]);
    }
    run = p;
  }
  out.append(in.data() + run, n - run);
  for (std::size_t i = 0; i < appended; ++i) out.append(kColourEnd.data(), kColourEnd.size());
  return true;
}

}  // namespace

std::size_t RemoveTagsInRange(std::u16string_view text, std::size_t start, std::size_t end,
                              std::u16string& out) {
  const View range = text.substr(0, std::min(end, text.size()));
  std::size_t pos = std::min(start, range.size());
  std::size_t removed = 0;
  for (std::size_t lt = NextUnit<u'<'>(range, pos); lt != kNone; lt = NextUnit<u'<'>(range, pos)) {
    const std::size_t gt = FindAnyNear<u'>'>(range, lt + 1);
    if (gt == kNone) break;  // the "<" stays, with the rest of the range
    out.append(range.data() + pos, lt - pos);
    removed += gt + 1 - lt;
    pos = gt + 1;
  }
  out.append(range.data() + pos, range.size() - pos);
  return range.size() - removed;
}

// The passes in their order; each after the first writes into the spare buffer, and the two
// buffers trade places after each pass that changed something.
std::u16string HtmlToBBCodes(std::u16string_view text) {
  // Every pass needs a "<" to change anything, and none writes one.
  if (FindAny<u'<'>(text, 0) == kNone) return std::u16string(text);
  std::u16string work, spare;
  const unsigned later = SimplePasses(text, work);

  static constexpr struct {
    unsigned bit;
    Element element;
  } kElementPasses[] = {
      {kUpperLink, {kUpperLinkOpener, kUpperLinkClosing, u"[url=", u"[/url]", true}},
      {kLowerLink, {kLowerLinkOpener, kLowerLinkClosing, u"[url=", u"[/url]", true}},
      {kUpperQuoted, {kUpperQuotedOpener, kUpperColourClosing, kColourCode, kColourEnd, false}},
      {kLowerQuoted, {kLowerQuotedOpener, kLowerColourClosing, kColourCode, kColourEnd, false}},
  };
  for (const auto& pass : kElementPasses) {
    if ((later & pass.bit) != 0 && ElementPass(work, spare, pass.element)) work.swap(spare);
  }
  if ((later & (kUpperColour | kLowerColour)) != 0 && UnquotedColourPass(work, spare)) {
    work.swap(spare);
  }
  return work;
}
