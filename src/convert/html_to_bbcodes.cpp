#include "html_to_bbcodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text_scan.h"

namespace {

using scan::FindFirstOf;
using scan::FormAt;
using scan::IsBlank;
using scan::kNone;
using scan::View;

// The first position at or after from whose unit is one of Units, or kNone.
template <std::size_t, char16_t... Units>
std::size_t FindNear(View text, std::size_t from) {
  return FindFirstOf<Units...>(text, from);
}

// The openers and closing forms of the link forms and the quoted and unquoted colours.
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

// Room for a pass's output, so that it is allocated once: the input's units, less `shrink`, and
// `grow` more. A buffer that holds as much already is kept: its pages have been written once, and
// a new block would be fresh from the system in the host. Otherwise it is given up first and a
// new one of just that size taken: reserving more than a string holds would round its capacity up
// to twice the old one.
void ClearAndReserve(std::u16string& out, std::size_t inputSize, std::size_t shrink, std::size_t grow) {
  const std::size_t kept = inputSize - (shrink < inputSize ? shrink : inputSize);
  if (kept >= out.max_size() || grow >= out.max_size() - kept) {
    std::u16string().swap(out);
    return;  // appending grows it, or throws when memory runs out
  }
  if (out.capacity() >= kept + grow) {
    out.clear();
    return;
  }
  std::u16string().swap(out);
  out.reserve(kept + grow);
}

// ---- The bold, italic and underline forms --------------------------------------------------

// A bold, italic or underline form at a "<": "<x>" or "</x>" with x one of B b I i U u.
struct SimpleForm {
  int kind;      // 0 bold, 1 italic, 2 underline
  bool closing;  // "</x>"
  bool upper;    // x in upper case
};

// The letters of the bold, italic and underline forms: for each unit below 128, its kind times two plus
// one for upper case, or -1. A look-up, where a switch over six letters would be a jump that
// mixed markup mispredicts.
struct SimpleLetters {
  signed char code[128] = {};
  constexpr SimpleLetters() {
    for (signed char& c : code) c = -1;
    code[u'b'] = 0, code[u'B'] = 1, code[u'i'] = 2, code[u'I'] = 3, code[u'u'] = 4, code[u'U'] = 5;
  }
};
constexpr SimpleLetters kSimpleLetters;

// The letter of each kind's code: bold, italic, underline.
constexpr char16_t kLetters[3] = {u'b', u'i', u'u'};

inline bool SimpleFormAt(View text, std::size_t p, SimpleForm* form) {
  const std::size_t n = text.size();
  if (p + 2 >= n) return false;
  form->closing = text[p + 1] == u'/';
  const std::size_t letter = form->closing ? p + 2 : p + 1;
  if (letter + 1 >= n) return false;
  const char16_t c = text[letter];
  const int code = c < 128 ? kSimpleLetters.code[c] : -1;
  if (code < 0 || text[letter + 1] != u'>') return false;
  form->kind = code >> 1;
  form->upper = (code & 1) != 0;
  return true;
}

// ---- The places of the link and colour forms ------------------------------------------------

// The link and colour forms that the later passes look for. A quoted colour opener is also a
// colour opener: a pass may keep its first twelve units without its quotation mark, and what is
// left of it is then noted as a colour opener (see Output).
enum Kind : unsigned char {
  kUpperLink,            // "<A HREF"
  kLowerLink,            // "<a href"
  kUpperQuoted,          // "<FONT COLOR=\""
  kLowerQuoted,          // "<font color=\""
  kUpperColour,          // "<FONT COLOR=", the quoted opener's first twelve units
  kLowerColour,          // "<font color="
  kUpperLinkClose,     // "</A", blanks, ">"
  kLowerLinkClose,     // "</a", blanks, ">"
  kUpperColourClose,   // "</FONT", blanks, ">"
  kLowerColourClose,   // "</font", blanks, ">"
  kKinds
};

// A link or colour form in the text: [pos, end). The end and the kind share a word, so that a
// place takes two words: texts are far shorter than 2^60 units. A list builds its places in
// place: a place built whole and then copied was stored as two words and loaded as one, a load
// that the CPU cannot take from the stores, and it cost 1 to 3% on links and colours at 1 MiB.
struct Place {
  Place() : Place(0, 0, 0) {}
  Place(std::size_t at, std::size_t until, std::uint64_t kindOf) : pos(at), end(until), kind(kindOf) {}
  std::size_t pos;
  std::uint64_t end : 60;
  std::uint64_t kind : 4;
};
static_assert(kKinds <= 16, "a kind fits in four bits");

// Room for one more entry in a list that is filled in text order, at position p of a text of n
// units. A full list gets room for as many entries as the rest of the text holds at the density
// seen so far, and a sixteenth more, but half again its entries at least: a list of a call is
// allocated a few times whatever the text, and holds little more than it needs (a doubling list
// would hold up to twice its entries).
template <typename T>
void MakeRoom(std::vector<T>& list, std::size_t p, std::size_t n) {
  if (list.size() < list.capacity()) return;
  const std::size_t have = list.size();
  const double density = static_cast<double>(have + 1) / static_cast<double>(p + 1);  // per unit
  const std::size_t rest = static_cast<std::size_t>(static_cast<double>(n - p) * density) + 1;
  const std::size_t want = std::max(have + rest + (have + rest) / 16, have + have / 2) + 16;
  list.reserve(want < list.max_size() ? want : list.max_size());
}

// The places of the link and colour forms, in text order, and how many there are of each kind.
struct Places {
  std::vector<Place> list;
  std::size_t count[kKinds] = {};

  void Add(std::size_t pos, std::size_t end, Kind kind, std::size_t n) {
    if (list.size() == list.capacity()) MakeRoom(list, pos, n);
    list.emplace_back(pos, end, kind);
    ++count[kind];
  }
};

// Notes the link and colour forms that stand at the "<" at p.
inline void NoteLaterForms(View text, std::size_t p, Places& places) {
  if (p + 2 >= text.size()) return;
  const auto note = [&](View form, Kind kind) {
    if (FormAt(text, p, form)) places.Add(p, p + form.size(), kind, text.size());
  };
  const auto noteClosing = [&](View form, Kind kind) {
    const std::size_t end = ClosingTagEnd(text, p, form);
    if (end != kNone) places.Add(p, end, kind, text.size());
  };
  switch (text[p + 1]) {
    case u'A': note(kUpperLinkOpener, kUpperLink); return;
    case u'a': note(kLowerLinkOpener, kLowerLink); return;
    case u'F':
      if (FormAt(text, p, kUpperQuotedOpener)) note(kUpperQuotedOpener, kUpperQuoted);
      else note(kUpperColourOpener, kUpperColour);
      return;
    case u'f':
      if (FormAt(text, p, kLowerQuotedOpener)) note(kLowerQuotedOpener, kLowerQuoted);
      else note(kLowerColourOpener, kLowerColour);
      return;
    case u'/':
      switch (text[p + 2]) {
        case u'A': noteClosing(kUpperLinkClosing, kUpperLinkClose); return;
        case u'a': noteClosing(kLowerLinkClosing, kLowerLinkClose); return;
        case u'F': noteClosing(kUpperColourClosing, kUpperColourClose); return;
        case u'f': noteClosing(kLowerColourClosing, kLowerColourClose); return;
        default: return;
      }
    default: return;
  }
}

// A pass's output: runs copied from its input, in order, and the codes written between them. When
// it carries places, the places of the forms in its input are carried over to the output as the
// runs are copied. A form begins with its only "<"; the codes that a pass writes hold no "<", and
// where two runs meet in the output with no code between them, the first holds no "<" (the pieces
// of a link's text between removed tags). So a form in the output lies wholly within one copied
// run: exactly the places that lie wholly within a run are still forms, where the run went; the
// others were rewritten or removed. Places and runs are both in text order, so the places are
// carried in one merge, written over the list itself: a place is read before any place at or
// after it is written. The pass reads a place only while no copy has reached its end.
struct Output {
  View in;
  std::u16string& text;
  Places* carried = nullptr;  // the places to carry, or none
  std::size_t read = 0;       // the places before it are carried or dropped
  std::size_t kept = 0;       // the places carried so far

  void Copy(std::size_t from, std::size_t to) {
    if (from >= to) return;
    if (carried != nullptr) Carry(from, to);
    text.append(in.data() + from, to - from);
  }
  void Write(View code) { text.append(code.data(), code.size()); }
  void Write(char16_t c) { text.push_back(c); }

  // Starts carrying the places of the input.
  void CarryFrom(Places& places) {
    carried = &places;
    std::fill(std::begin(places.count), std::end(places.count), 0);
  }
  // Ends the pass: the places after the last run are gone.
  void Finish() {
    if (carried != nullptr) carried->list.resize(kept);
  }

 private:
  // The places that end within in[from, to), which goes to the output's end. A quoted colour
  // opener of which the run holds all but the quotation mark is a colour opener there.
  void Carry(std::size_t from, std::size_t to) {
    std::vector<Place>& list = carried->list;
    const std::size_t at = text.size();
    for (; read < list.size() && PrefixEnd(list[read]) <= to; ++read) {
      Place place = list[read];
      if (place.pos < from) continue;  // it began before the run: rewritten or removed
      if (place.end > to) place = {place.pos, place.end - 1, ColourOf(Kind(place.kind))};
      ++carried->count[place.kind];
      list[kept++] = {place.pos - from + at, place.end - from + at, place.kind};
    }
  }
  static bool Quoted(const Place& place) { return place.kind == kUpperQuoted || place.kind == kLowerQuoted; }
  static std::size_t PrefixEnd(const Place& place) { return Quoted(place) ? place.end - 1 : place.end; }
  static Kind ColourOf(Kind quoted) { return quoted == kUpperQuoted ? kUpperColour : kLowerColour; }
};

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

// The rewriting of the bold, italic and underline forms in a copy of the text, once the sweep
// has counted them: every opener becomes its code, and so do the first closing tags of each kind
// and case that the counts leave to the openers; the other closing tags stay.
struct SimpleRewrite {
  std::size_t upperLeft[3], lowerLeft[3];  // the closing tags of each kind still to be taken

  // Rewrites in work the form that stands at p in the text, if there is one.
  void At(View text, std::size_t p, std::u16string& work) {
    SimpleForm form{};
    if (!SimpleFormAt(text, p, &form)) return;
    std::size_t& left = (form.upper ? upperLeft : lowerLeft)[form.kind];
    if (form.closing && left == 0) return;  // left over: stays for RemoveHtml
    if (form.closing) --left;
    work[p] = u'[';
    work[p + (form.closing ? 2 : 1)] = kLetters[form.kind];
    work[p + (form.closing ? 3 : 2)] = u']';
  }
};

// The bold, italic and underline forms, from the input into work; notes in places, in text
// order, the link and colour forms that the input holds, which stand at the same places in work.
//
// In one pass, rewriting the first opener left and closing it with the first closing tag left
// (upper case before lower case) gives every opener its code, takes the first min(N, upper)
// upper-case closing tags and then the first min(N - taken, lower) lower-case ones, and appends
// one closing code for each opener still without one. The codes have the forms' lengths and
// hold no "<", so a pass keeps every other form where it stood: the three passes see the same
// forms at the same places and share one counting sweep, which notes where the forms stand, and
// one rewriting of a copy at those places; only the appended codes keep the passes' order.
//
// The list of the forms' places has room for one form in 32 units, which chat text does not
// fill; the forms past its room are found again by a second search of the rest of the text. A
// list that grew with the forms would take, in runs of short forms, 1.3 bytes per byte of the
// text, pages that in the host come fresh: on 1 MiB of "<b>" openers the search again takes 0.78
// of the time with fresh blocks, and 1.18 times as long on the warm heap (as on links whose text
// is tags), and the call's peak falls by 1.3 times the input.
void SimplePasses(View text, std::u16string& work, Places& found) {
  std::size_t openers[3] = {0, 0, 0}, uppers[3] = {0, 0, 0}, lowers[3] = {0, 0, 0};
  const std::size_t n = text.size();
  std::vector<std::size_t> forms;  // where the forms stand, in text order, as room allows
  forms.reserve(n / 32 + 16);
  std::size_t unlisted = kNone;     // the first form that the list had no room for
  found.list.reserve(n / 64 + 16);  // room for ordinary markup; see MakeRoom
  SimpleForm f{};
  // Every text with a "<" comes through this sweep, runs of "<" or of short tags too, so it
  // looks for the next "<" near first and, after a "<" that begins no form, takes the next unit
  // when it is one. After a form, the next "<" of chat text lies a dozen units or more on, at no
  // regular distance, so past the first four units it is placed from the marks of the words; a
  // "<" that begins no form repeats in runs of short tags, where the next one often stands five
  // to eight units on and the search unit by unit is the faster one (see FindNearInSweep). After
  // a form, FindNear is kept: FindNearInSweep there costs 1.07 times as long on "<b>" openers.
  for (std::size_t p = FindNear<4, u'<'>(text, 0); p != kNone && p + 1 < n;) {
    const char16_t next = text[p + 1];
    if (!MayBeginForm(next)) {
      p = next == u'<' ? p + 1 : FindNear<8, u'<'>(text, p + 2);
      continue;
    }
    if (!SimpleFormAt(text, p, &f)) {
      NoteLaterForms(text, p, found);
    } else {
      if (forms.size() < forms.capacity()) forms.push_back(p);
      else if (unlisted == kNone) unlisted = p;
      if (!f.closing) ++openers[f.kind];
      else ++(f.upper ? uppers : lowers)[f.kind];
    }
    p = FindNear<4, u'<'>(text, p + 1);
  }
  SimpleRewrite rewrite{};
  std::size_t appended[3], appendedUnits = 0;
  for (int k = 0; k < 3; ++k) {
    rewrite.upperLeft[k] = std::min(openers[k], uppers[k]);
    rewrite.lowerLeft[k] = std::min(openers[k] - rewrite.upperLeft[k], lowers[k]);
    appended[k] = openers[k] - rewrite.upperLeft[k] - rewrite.lowerLeft[k];
    appendedUnits += 4 * appended[k];
  }
  if (n < work.max_size() && appendedUnits < work.max_size() - n) work.reserve(n + appendedUnits);
  work.assign(text);
  if (openers[0] + openers[1] + openers[2] == 0) return;

  for (const std::size_t p : forms) rewrite.At(text, p, work);
  for (std::size_t p = unlisted; p != kNone; p = FindNear<4, u'<'>(text, p + 1)) rewrite.At(text, p, work);
  std::size_t at = work.size();
  work.resize(at + appendedUnits);
  for (int k = 0; k < 3; ++k) {
    const char16_t code[] = {u'[', u'/', kLetters[k], u']'};
    for (std::size_t i = 0; i < appended[k]; ++i, at += 4) std::memcpy(&work[at], code, sizeof code);
  }
}

// ---- The link forms and the quoted colours ---------------------------------------------------

// A pass that pairs each opener with a ">" and then a closing tag or the next opener.
struct Element {
  Kind openerKind, closingKind;
  View opener;   // "<a href" or "<font color=\"", in one case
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

// RemoveTagsInRange, written to out.
std::size_t RemoveTags(Output& out, std::size_t start, std::size_t end) {
  const View range = out.in.substr(0, std::min(end, out.in.size()));
  std::size_t pos = std::min(start, range.size());
  if (pos == range.size()) return pos;  // the text of a link that ends where it begins
  std::size_t removed = 0;
  for (std::size_t lt = FindNear<4, u'<'>(range, pos); lt != kNone; lt = FindNear<4, u'<'>(range, pos)) {
    const std::size_t gt = FindNear<4, u'>'>(range, lt + 1);
    if (gt == kNone) break;  // the "<" stays, with the rest of the range
    out.Copy(pos, lt);
    removed += gt + 1 - lt;
    pos = gt + 1;
  }
  out.Copy(pos, range.size());
  return range.size() - removed;
}

// The link forms or the quoted colours of one case, as one sweep from in to out, led by the places
// of its forms in in; false, with out untouched, when the text holds no opener. Each element ends
// at the first closing tag or further opener after its ">", so nothing before the sweep position
// can still be found by a later element: every search goes on from where the last one stopped. An
// opener with no ">" after it is cut off: it is rewritten and gets no "]" and no closing code; so
// is every opener after it, and those cost no search.
bool ElementPass(View in, Places& found, std::u16string& out, const Element& e) {
  if (found.count[e.openerKind] == 0) return false;
  const std::vector<Place>& places = found.list;
  const std::size_t n = in.size();
  bool greaterLeft = true;  // false once a search for ">" found none
  // An element grows the text by four units at most: its opener's code is two units shorter than
  // the opener at least ("<a href" and "[url="), the rest of its tag does not grow, and its
  // closing code, written for its closing tag or in front of the next opener or at the end, is six
  // units at most longer than the units it stands for ("[/url]"). A link whose opener goes on with
  // "=" and a quotation mark or apostrophe grows by two at most, as does a colour
  // ("<font color=\"", "[color=", "[/color]"). An opener after the text's last ">" gets no
  // closing code and only shrinks the text: by two units at least, a colour by six.
  const std::size_t lastGt = in.find_last_of(u'>');
  std::size_t grow = 0, shrink = 0;
  for (const Place& place : places) {
    if (place.kind != e.openerKind) continue;
    if (lastGt == View::npos || place.pos > lastGt) {
      shrink += e.link ? 2 : 6;
      continue;
    }
    const std::size_t o = place.pos + e.opener.size();
    const bool quoted = o + 1 < n && in[o] == u'=' && (in[o + 1] == u'"' || in[o + 1] == u'\'');
    grow += !e.link || quoted ? 2 : 4;
  }
  ClearAndReserve(out, n, shrink, grow);
  Output w{in, out};
  w.CarryFrom(found);
  std::size_t pos = 0;  // the input before it is written
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (places[i].kind != e.openerKind || places[i].pos < pos) continue;
    const std::size_t o = places[i].pos;
    w.Copy(pos, o);
    w.Write(e.code);
    char16_t quote;
    bool hasValue;
    const std::size_t v = ValueStart(in, o, e, &quote, &hasValue);
    // The ">" ends an address or a colour of varying length: placed from the word marks.
    const std::size_t gt = greaterLeft ? FindNear<4, u'>'>(in, v) : kNone;
    if (gt == kNone) {
      greaterLeft = false;
      pos = v;  // the rest of the tag stays as it is
      continue;
    }
    // The element ends at the first closing tag or further opener after its ">", found before
    // the copies reach the places between.
    std::size_t j = i + 1;
    while (j < places.size() && (places[j].pos <= gt ||
                                 (places[j].kind != e.openerKind && places[j].kind != e.closingKind))) {
      ++j;
    }
    const std::size_t end = j < places.size() ? places[j].pos : n;
    w.Copy(v, ValueEnd(in, v, gt, e, quote, hasValue));
    w.Write(u']');

    if (e.link) RemoveTags(w, gt + 1, end);
    else w.Copy(gt + 1, end);
    w.Write(e.endCode);
    pos = j < places.size() && places[j].kind == e.closingKind ? places[j].end : end;
    i = j - 1;
  }
  w.Copy(pos, n);
  w.Finish();
  return true;
}

// ---- The unquoted colours --------------------------------------------------------------------

// One bit per unit of a text: the units that the unquoted colours have marked.
class UnitBits {
 public:
  explicit UnitBits(std::size_t n) : words_(n / 64 + 1, 0) {}

  void Set(std::size_t p) { words_[p / 64] |= std::uint64_t{1} << (p % 64); }
  bool Test(std::size_t p) const { return (words_[p / 64] >> (p % 64) & 1) != 0; }

  // The first set bit at or after p, or kNone. Unset words, most of them, cost one test each.
  std::size_t Next(std::size_t p) const {
    std::size_t i = p / 64;
    if (i >= words_.size()) return kNone;
    std::uint64_t word = words_[i] & (~std::uint64_t{0} << (p % 64));
    while (word == 0) {
      if (++i == words_.size()) return kNone;
      word = words_[i];
    }
    return i * 64 + scan::LowestSetBit(word);
  }

 private:
  std::vector<std::uint64_t> words_;
};

// The unquoted colours. All upper-case openers are handled before the lower-case ones, each taking the first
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
//
// A mark needs no kind: the unit marked tells it. An opener begins with "<" and a letter, a
// closing tag with "</", and a ">" marked on its own is a taken bracket; the ">" that ends a taken
// closing tag is marked too, so that no opener takes it, and is written with its tag.
bool UnquotedColourPass(View in, const Places& found, std::u16string& out) {
  const std::vector<Place>& places = found.list;
  static constexpr View kOpeners[] = {kUpperColourOpener, kLowerColourOpener};
  static constexpr Kind kOpenerKinds[] = {kUpperColour, kLowerColour};
  static constexpr Kind kClosingKinds[] = {kUpperColourClose, kLowerColourClose};
  const std::size_t n = in.size();
  const std::size_t openers = found.count[kUpperColour] + found.count[kLowerColour];
  if (openers == 0) return false;

  // The places hold the openers and closing tags in text order; each cursor below goes over them
  // once, looking only at its own kind.
  const std::size_t count = places.size();
  UnitBits marked(n);
  std::size_t appended = 0;
  for (int i = 0; i < 2; ++i) {
    std::size_t greaterFrom = 0;          // the ">"s before it are taken
    std::size_t nextClosing[2] = {0, 0};  // the closing tags before these are taken
    for (const Place& opener : places) {
      if (opener.kind != kOpenerKinds[i]) continue;
      const std::size_t o = opener.pos;
      marked.Set(o);
      std::size_t g = FindNear<4, u'>'>(in, std::max(o + kOpeners[i].size(), greaterFrom));
      while (g != kNone && marked.Test(g)) g = FindFirstOf<u'>'>(in, g + 1);
      greaterFrom = g == kNone ? n : g + 1;
      if (g == kNone) continue;  // no ">" left: rewritten, no closing code

      marked.Set(g);
      const Place* taken = nullptr;
      for (int k = 0; k < 2 && taken == nullptr; ++k) {
        std::size_t& next = nextClosing[k];
        while (next < count && (places[next].kind != kClosingKinds[k] || places[next].pos <= g ||
                                marked.Test(places[next].pos) || marked.Test(places[next].end - 1))) {
          ++next;
        }
        if (next < count) taken = &places[next++];
      }
      if (taken == nullptr) {
        ++appended;
        continue;
      }
      marked.Set(taken->pos);
      marked.Set(taken->end - 1);
    }
  }

  // Each opener's code is five units shorter than the opener, its closing code at most one unit
  // longer than the closing tag it takes ("</font>"), and eight units when it is appended.
  ClearAndReserve(out, n, 4 * openers, 9 * appended);
  Output w{in, out};  // the last pass: no place is needed after it
  std::size_t run = 0;  // the input before it is written
  for (std::size_t p = marked.Next(0); p != kNone; p = marked.Next(run)) {
    w.Copy(run, p);
    if (in[p] == u'>') {
      w.Write(u']');
      run = p + 1;
    } else if (in[p + 1] == u'/') {
      w.Write(kColourEnd);
      const std::size_t upperEnd = ClosingTagEnd(in, p, kUpperColourClosing);
      run = upperEnd != kNone ? upperEnd : ClosingTagEnd(in, p, kLowerColourClosing);
    } else {
      w.Write(kColourCode);
      run = p + kOpeners[0].size();
    }
  }
  w.Copy(run, n);
  for (std::size_t i = 0; i < appended; ++i) w.Write(kColourEnd);
  return true;
}

}  // namespace

std::size_t RemoveTagsInRange(std::u16string_view text, std::size_t start, std::size_t end,
                              std::u16string& out) {
  Output w{text, out};
  return RemoveTags(w, start, end);
}

// The passes in their order; each after the first writes into the spare buffer, and the two
// buffers trade places after each pass that changed something. The places of the link and colour
// forms are found once, by the sweep of the bold, italic and underline forms, and carried over
// each pass's output.
std::u16string HtmlToBBCodes(std::u16string_view text) {
  // Every pass needs a "<" to change anything, and none writes one.
  if (!scan::Contains<u'<'>(text)) return std::u16string(text);
  std::u16string work, spare;
  Places places;
  SimplePasses(text, work, places);

  static constexpr Element kElementPasses[] = {
      {kUpperLink, kUpperLinkClose, kUpperLinkOpener, u"[url=", u"[/url]", true},
      {kLowerLink, kLowerLinkClose, kLowerLinkOpener, u"[url=", u"[/url]", true},
      {kUpperQuoted, kUpperColourClose, kUpperQuotedOpener, kColourCode, kColourEnd, false},
      {kLowerQuoted, kLowerColourClose, kLowerQuotedOpener, kColourCode, kColourEnd, false},
  };
  for (const Element& pass : kElementPasses) {
    if (ElementPass(work, places, spare, pass)) work.swap(spare);
  }
  if (UnquotedColourPass(work, places, spare)) work.swap(spare);
  return work;
}
