#include "html_to_bbcodes.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "html_to_bbcodes_internal.h"
#include "result_writer.h"
#include "text_scan.h"

namespace {

using scan::FindFirstOf;
using scan::FindStop;
using scan::FormAt;
using scan::IsBlank;
using scan::kNone;
using scan::View;

// In markup, the next "<" or ">" mostly lies within this many units of where a search begins.
constexpr std::size_t kShortRun = 8;

// ---- The forms of the link and colour passes --------------------------------------------------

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

constexpr View kUrlCode = u"[url=";
constexpr View kUrlEnd = u"[/url]";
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

// ---- The places of the link and colour forms --------------------------------------------------

// The link and colour forms that the passes after the bold, italic and underline forms look for.
enum Kind : unsigned char {
  kUpperLink,         // "<A HREF"
  kLowerLink,         // "<a href"
  kUpperQuoted,       // "<FONT COLOR=\""
  kLowerQuoted,       // "<font color=\""
  kUpperColour,       // "<FONT COLOR=" not followed by a quotation mark
  kLowerColour,       // "<font color=" not followed by a quotation mark
  kUpperLinkClose,    // "</A", blanks, ">"
  kLowerLinkClose,    // "</a", blanks, ">"
  kUpperColourClose,  // "</FONT", blanks, ">"
  kLowerColourClose,  // "</font", blanks, ">"
  kKinds
};

// A link or colour form in a text: its units [pos, end).
struct Place {
  std::size_t pos;
  std::size_t end;
  Kind kind;
};

// The list of places is sized for the forms of ordinary markup, one in this many units of the
// text, and this many more.
constexpr std::size_t kUnitsPerPlace = 64;
constexpr std::size_t kSparePlaces = 16;
// A full list grows to what the rest of the text would hold at the density seen so far, and a
// kPlacesMargin-th of its entries more, but by a kLeastPlacesGrowth-th of them at least. So a
// call allocates its list a few times whatever the text, and the list holds little more than
// the text needs: a list that doubled would hold up to twice its entries, and twice that while
// it moves.
constexpr std::size_t kPlacesMargin = 16;
constexpr std::size_t kLeastPlacesGrowth = 2;

// The places of the link and colour forms of a text, in text order, and how many there are of
// each kind.
struct Places {
  explicit Places(std::size_t textUnits) : units(textUnits) { list.reserve(textUnits / kUnitsPerPlace + kSparePlaces); }

  void Add(std::size_t pos, std::size_t end, Kind kind) {
    if (list.size() == list.capacity()) Grow(pos);
    list.push_back({pos, end, kind});
    ++count[kind];
  }

  std::vector<Place> list;
  std::size_t count[kKinds] = {};

 private:
  // Room for more places, found up to pos.
  void Grow(std::size_t pos) {
    const std::size_t have = list.size();
    const double perUnit = static_cast<double>(have + 1) / static_cast<double>(pos + 1);
    const std::size_t rest = static_cast<std::size_t>(static_cast<double>(units - pos) * perUnit) + 1;
    const std::size_t want = std::max(have + rest + (have + rest) / kPlacesMargin, have + have / kLeastPlacesGrowth);
    list.reserve(std::min(want + kSparePlaces, list.max_size()));
  }

  std::size_t units;  // of the text
};

// Notes the link or colour opener that stands at the "<" at p, if there is one.
void NoteOpener(View text, std::size_t p, Places& places) {
  const auto opener = [&](View form, Kind kind) {
    if (!FormAt(text, p, form)) return false;
    places.Add(p, p + form.size(), kind);
    return true;
  };
  switch (text[p + 1]) {
    case u'A': opener(kUpperLinkOpener, kUpperLink); return;
    case u'a': opener(kLowerLinkOpener, kLowerLink); return;
    case u'F':
      if (!opener(kUpperQuotedOpener, kUpperQuoted)) opener(kUpperColourOpener, kUpperColour);
      return;
    case u'f':
      if (!opener(kLowerQuotedOpener, kLowerQuoted)) opener(kLowerColourOpener, kLowerColour);
      return;
    default: return;
  }
}

// Notes the link or colour closing tag that stands at the "</" at p, if there is one.
void NoteClosing(View text, std::size_t p, Places& places) {
  const auto closing = [&](View form, Kind kind) {
    const std::size_t end = ClosingTagEnd(text, p, form);
    if (end != kNone) places.Add(p, end, kind);
  };
  switch (text[p + 2]) {
    case u'A': closing(kUpperLinkClosing, kUpperLinkClose); return;
    case u'a': closing(kLowerLinkClosing, kLowerLinkClose); return;
    case u'F': closing(kUpperColourClosing, kUpperColourClose); return;
    case u'f': closing(kLowerColourClosing, kLowerColourClose); return;
    default: return;
  }
}

// ---- The bold, italic and underline forms -----------------------------------------------------

enum Style { kBold, kItalic, kUnderline, kStyles };

// The codes, as long as the forms they replace: "[b]" for "<b>" and "<B>", "[/b]" for "</b>" and
// "</B>".
constexpr char16_t kStyleCodes[kStyles][4] = {u"[b]", u"[i]", u"[u]"};
constexpr char16_t kStyleEnds[kStyles][5] = {u"[/b]", u"[/i]", u"[/u]"};

// A literal's units, without its terminator.
template <std::size_t N>
constexpr View Units(const char16_t (&literal)[N]) {
  return View(literal, N - 1);
}

// A bold, italic or underline form: "<x>" or "</x>" with x one of B b I i U u.
struct StyleForm {
  Style style;
  bool upper;    // x in upper case
  bool closing;  // "</x>"

  std::size_t Length() const { return closing ? 4 : 3; }
};

// The style of the letter of a form, b, i or u in either case; kStyles for any other unit. A
// capital ASCII letter differs from its small one only in the bit 0x20, which the small letters
// b, i and u have: c | 0x20 is one of them exactly when c is one of the six letters.
inline Style StyleOfLetter(char16_t c) {
  const char16_t small = c | 0x20;
  return small == u'b' ? kBold : small == u'i' ? kItalic : small == u'u' ? kUnderline : kStyles;
}

// The form that stands at the "<" at p; false when there is none.
inline bool StyleFormAt(View text, std::size_t p, StyleForm* form) {
  const std::size_t n = text.size();
  const bool closing = p + 1 < n && text[p + 1] == u'/';
  const std::size_t letter = closing ? p + 2 : p + 1;
  if (letter + 1 >= n || text[letter + 1] != u'>') return false;
  const Style style = StyleOfLetter(text[letter]);
  if (style == kStyles) return false;
  *form = {style, text[letter] < u'a', closing};  // upper case comes before lower case
  return true;
}

// The forms of one style in a text.
struct StyleCount {
  std::size_t openers = 0;
  std::size_t upperClosings = 0;
  std::size_t lowerClosings = 0;
};

// What the bold, italic and underline passes do with the forms they count. In one pass,
// rewriting the first opener left and closing it with the first closing tag left (upper case
// before lower case) rewrites every opener, takes the first min(N, upper) upper-case closing tags
// and then the first min(N - taken, lower) lower-case ones, and appends one closing code for each
// opener still without one.
struct StyleTakes {
  explicit StyleTakes(const StyleCount (&counts)[kStyles]) {
    for (int s = 0; s < kStyles; ++s) {
      upperLeft[s] = std::min(counts[s].openers, counts[s].upperClosings);
      lowerLeft[s] = std::min(counts[s].openers - upperLeft[s], counts[s].lowerClosings);
      appended[s] = counts[s].openers - upperLeft[s] - lowerLeft[s];
    }
  }
  std::size_t AppendedUnits() const {
    std::size_t units = 0;
    for (int s = 0; s < kStyles; ++s) units += appended[s] * Units(kStyleEnds[s]).size();
    return units;
  }

  std::size_t upperLeft[kStyles], lowerLeft[kStyles];  // the closing tags still to take
  std::size_t appended[kStyles];
};

// The rewriting of the bold, italic and underline forms. The codes have the forms' lengths and
// hold no "<", so a pass keeps every other form where it stood: the three passes see the same
// forms at the same places, and one rewriting of the text serves them all; only the appended
// codes keep the passes' order.
class StyleRewrite {
 public:
  StyleRewrite(View in, const StyleTakes& takes, std::u16string&& spare)
      : in_(in), takes_(takes), out_(std::move(spare), in.size() + takes.AppendedUnits(), ResultWriter::Room::kExact) {}

  // Rewrites the form at the "<" at p, if it is one that the passes rewrite; p lies after the forms
  // before. Returns the end of the form, or p + 1 when there is none.
  std::size_t At(std::size_t p) {
    StyleForm form{};
    if (!StyleFormAt(in_, p, &form)) return p + 1;
    if (form.closing) {
      std::size_t& left = (form.upper ? takes_.upperLeft : takes_.lowerLeft)[form.style];
      if (left == 0) return p + form.Length();  // left over: stays for RemoveHtml
      --left;
    }
    out_.Put(in_.substr(written_, p - written_));
    if (form.closing) out_.Put(Units(kStyleEnds[form.style]));
    else out_.Put(Units(kStyleCodes[form.style]));
    written_ = p + form.Length();
    return written_;
  }

  // The rest of the text and the appended closing codes: the output.
  std::u16string Finish() && {
    out_.Put(in_.substr(written_));
    for (int s = 0; s < kStyles; ++s) {
      for (std::size_t i = 0; i < takes_.appended[s]; ++i) out_.Put(Units(kStyleEnds[s]));
    }
    return std::move(out_).Finish();
  }

 private:
  View in_;
  StyleTakes takes_;
  ResultWriter out_;
  std::size_t written_ = 0;  // in_[0, written_) is written
};

// The sweep lists where the bold, italic and underline forms stand, with room for one in this
// many units of the text, and this many more: chat text does not fill it. The forms past its room
// are found again by a second search of the rest of the text, so that runs of short forms take no
// list as long as the text.
constexpr std::size_t kUnitsPerListedForm = 32;
constexpr std::size_t kSpareListedForms = 16;

// The sweep of a text for its forms: it counts the bold, italic and underline forms, lists where
// they stand as room allows, and notes the places of the link and colour forms.
class FormSweep {
 public:
  FormSweep(View in, Places& places) : in_(in), places_(places) {
    listed_.reserve(in.size() / kUnitsPerListedForm + kSpareListedForms);
    const std::size_t n = in.size();
    // Every form has three units or more, so a "<" in the last two units begins none.
    for (std::size_t p = FindStop<kShortRun, u'<'>(in, 0); p != kNone && p + 2 < n;) {
      if (in[p + 1] == u'<') {  // of a run of "<", only the last can begin a form
        ++p;
        continue;
      }
      p = FindStop<kShortRun, u'<'>(in, At(p));
    }
  }

  const StyleCount (&Counts() const)[kStyles] { return counts_; }
  bool AnyOpener() const { return counts_[kBold].openers + counts_[kItalic].openers + counts_[kUnderline].openers != 0; }
  // Where the forms stand, in text order, up to the list's room.
  const std::vector<std::size_t>& Listed() const { return listed_; }
  // The first form past the list's room, or kNone.
  std::size_t FirstUnlisted() const { return firstUnlisted_; }

 private:
  // Takes in the form at the "<" at p, if there is one; the unit after p is no "<", and two units
  // follow p at least. Returns where the search for the next "<" goes on: after the units looked
  // at that are no "<" (the bold, italic or underline form, a tag of one letter, or the unit that
  // follows p).
  std::size_t At(std::size_t p) {
    const char16_t next = in_[p + 1];
    switch (next) {
      case u'/': {
        StyleForm form{};
        if (StyleFormAt(in_, p, &form)) {
          Count(p, form);
          return p + form.Length();
        }
        NoteClosing(in_, p, places_);
        return p + 2;
      }
      case u'A': case u'a': case u'F': case u'f': NoteOpener(in_, p, places_); return p + 2;
      default: {
        if (in_[p + 2] != u'>') return p + 2;
        const Style style = StyleOfLetter(next);
        if (style != kStyles) Count(p, {style, next < u'a', false});
        return p + 3;  // after the ">" of "<x>"
      }
    }
  }

  void Count(std::size_t p, const StyleForm& form) {
    StyleCount& count = counts_[form.style];
    if (!form.closing) ++count.openers;
    else if (form.upper) ++count.upperClosings;
    else ++count.lowerClosings;
    if (listed_.size() < listed_.capacity()) listed_.push_back(p);
    else if (firstUnlisted_ == kNone) firstUnlisted_ = p;
  }

  View in_;
  Places& places_;
  StyleCount counts_[kStyles];
  std::vector<std::size_t> listed_;
  std::size_t firstUnlisted_ = kNone;
};

// The bold, italic and underline forms, from in into result; notes in places, in text order, the
// link and colour forms of in, which stand at the same places in the output. False, with result
// untouched, when the text holds no opener.
bool StyleFormsPass(View in, Places& places, std::u16string& result) {
  const FormSweep sweep(in, places);
  if (!sweep.AnyOpener()) return false;
  StyleRewrite rewrite(in, StyleTakes(sweep.Counts()), std::move(result));
  for (const std::size_t p : sweep.Listed()) rewrite.At(p);
  for (std::size_t p = sweep.FirstUnlisted(); p != kNone;) p = FindFirstOf<u'<'>(in, rewrite.At(p));
  result = std::move(rewrite).Finish();
  return true;
}

// ---- A pass's output, and the places carried over to it ---------------------------------------

// A pass writes its output as runs copied from its input, in order, with the codes it writes
// between them. The link and colour forms are found once, by the sweep of the bold, italic and
// underline forms, and each later pass carries the list of their places over to its output as it
// copies the runs: afterwards the list holds exactly the forms of the output, at their places
// there, and counts them again.
//
// Why the forms of the output are exactly the forms of the input that lie wholly within one copied
// run: every form begins with a "<" and holds no other "<" and no "[" or "]"; every code a pass
// writes begins with "[" or is "]", and holds no "<". So no form of the output reaches into a code.
// Where two runs meet with no code between them (the pieces of a link's text between removed
// tags), the first holds no "<"; so no form reaches from one run into the next, and every form of
// the output lies within one run, where it stood in the input. A form whose units were not all
// copied into one run is gone. One case is both: a quoted colour opener whose run ends just before
// its quotation mark leaves its first twelve units, an unquoted colour opener followed by a code.
//
// The places are carried in one merge, written over the list itself: as a run is copied, the
// places of its forms go to entries at or before the ones they were read from. A pass reads the
// list only from the first place that no copy has reached, which no carrying has written over.
class PassOutput {
 public:
  // places: the places of in's forms, to carry, or null.
  PassOutput(View in, ResultWriter& out, Places* places) : in_(in), out_(out), places_(places) {
    if (places_ != nullptr) std::fill(std::begin(places_->count), std::end(places_->count), 0);
  }

  View In() const { return in_; }

  // Copies in[from, to) to the output.
  void Copy(std::size_t from, std::size_t to) {
    if (from >= to) return;
    if (places_ != nullptr) Carry(from, to);
    out_.Put(in_.substr(from, to - from));
  }
  void Put(View code) { out_.Put(code); }
  void Put(char16_t code) { out_.Put(code); }

  // Ends the pass: the places after its last run are gone.
  void Finish() {
    if (places_ != nullptr) places_->list.resize(kept_);
  }

 private:
  // Carries the places of the forms that the run in[from, to) keeps whole, ahead of its copy.
  void Carry(std::size_t from, std::size_t to) {
    std::vector<Place>& list = places_->list;
    const std::size_t at = out_.Size();  // where in[from] goes
    for (; read_ < list.size() && ShortestEnd(list[read_]) <= to; ++read_) {
      Place place = list[read_];
      if (place.pos < from) continue;  // it began before the run: rewritten or removed
      if (place.end > to) place = {place.pos, place.end - 1, place.kind == kUpperQuoted ? kUpperColour : kLowerColour};
      list[kept_++] = {place.pos - from + at, place.end - from + at, place.kind};
      ++places_->count[place.kind];
    }
  }
  // The end of the shortest part of the place that is still a form: for a quoted colour opener,
  // the first twelve units, an unquoted one.
  static std::size_t ShortestEnd(const Place& place) {
    return place.kind == kUpperQuoted || place.kind == kLowerQuoted ? place.end - 1 : place.end;
  }

  View in_;
  ResultWriter& out_;
  Places* places_;
  std::size_t read_ = 0;  // the places before it are carried or dropped
  std::size_t kept_ = 0;  // the places carried, at the front of the list
};

// RemoveTagsInRange, written to out.
std::size_t RemoveTags(PassOutput& out, std::size_t start, std::size_t end) {
  const View range = out.In().substr(0, std::min(end, out.In().size()));
  std::size_t pos = std::min(start, range.size());  // range[start, pos) is written
  std::size_t removed = 0;
  for (std::size_t lt = FindStop<kShortRun, u'<'>(range, pos); lt != kNone; lt = FindStop<kShortRun, u'<'>(range, pos)) {
    const std::size_t gt = FindStop<kShortRun, u'>'>(range, lt + 1);
    if (gt == kNone) break;  // the "<" stays, with the rest of the range
    out.Copy(pos, lt);
    removed += gt + 1 - lt;
    pos = gt + 1;
  }
  out.Copy(pos, range.size());
  return range.size() - removed;
}

// ---- The link forms and the quoted colours ----------------------------------------------------

// The most units that one element adds to the text. A link: its code "[url=" is two units shorter
// than its opener, the units read between the opener and the address ("=", blanks, a quotation
// mark) and the rest of its tag are dropped, and its "[/url]" is six units at most longer than
// what it stands for (a closing tag of four units or more, or nothing where it is inserted or
// appended). A quoted colour: "[color=" is six units shorter than its opener, and "[/color]"
// eight units long.
constexpr std::size_t kMostLinkGrowth = 4;
constexpr std::size_t kMostQuotedColourGrowth = 2;

// A pass that pairs each opener with the first ">" after it and then with the first closing tag
// or further opener after that.
struct PairedForms {
  Kind openerKind, closingKind;
  View opener;   // "<a href" or "<font color=\"", in one case
  View code;     // "[url=" or "[color="
  View endCode;  // "[/url]" or "[/color]"
  bool link;     // the value is an address, and the tags of the element's text are removed
};

// Where the value of an element's tag begins. A colour's value follows its quotation mark; a
// link's follows blanks, "=", blanks and an optional quotation mark or apostrophe.
struct ValueStart {
  std::size_t pos;
  char16_t quote;  // the link's quotation mark or apostrophe, or 0
  bool present;    // false for a link without "="
};

ValueStart FindValueStart(View in, std::size_t opener, const PairedForms& e) {
  std::size_t v = opener + e.opener.size();
  if (!e.link) return {v, 0, true};
  const std::size_t n = in.size();
  while (v < n && IsBlank(in[v])) ++v;
  if (v >= n || in[v] != u'=') return {v, 0, false};
  ++v;
  while (v < n && IsBlank(in[v])) ++v;
  if (v < n && (in[v] == u'"' || in[v] == u'\'')) return {v + 1, in[v], true};
  return {v, 0, true};
}

// Where the value ends, before the tag's ">" at gt. A colour's value ends at the closing
// quotation mark; a link's at its closing mate (quoted) or a blank (unquoted), and in either case
// at a "<", so that an address never holds a tag.
std::size_t ValueEnd(View in, const ValueStart& value, std::size_t gt, const PairedForms& e) {
  std::size_t end = value.pos;
  if (!e.link) {
    while (end < gt && in[end] != u'"') ++end;
  } else if (value.present) {
    while (end < gt && in[end] != u'<' && (value.quote != 0 ? in[end] != value.quote : !IsBlank(in[end]))) ++end;
  }
  return end;
}

// The most units that the element of the opener at o adds to the text (see kMostLinkGrowth).
std::size_t MostGrowth(View in, std::size_t o, const PairedForms& e) {
  if (!e.link) return kMostQuotedColourGrowth;
  const std::size_t dropped = FindValueStart(in, o, e).pos - (o + e.opener.size());
  return kMostLinkGrowth - std::min(dropped, kMostLinkGrowth);
}

// The link forms or the quoted colours of one case, as one sweep from in into result, led by the
// places of the forms; false, with result untouched, when the text holds no opener. Each element
// ends at the first closing tag or further opener after its ">", so nothing before the sweep's
// position can still be found by a later element: every search goes on from where the last one
// stopped. An opener with no ">" after it is rewritten and gets no "]" and no closing code; so is
// every opener after it, and those cost no search.
bool LinkOrQuotedColourPass(View in, Places& places, std::u16string& result, const PairedForms& e) {
  if (places.count[e.openerKind] == 0) return false;
  const std::size_t n = in.size();
  const std::vector<Place>& list = places.list;
  std::size_t room = n;  // the longest output
  for (const Place& place : list) {
    if (place.kind == e.openerKind) room += MostGrowth(in, place.pos, e);
  }
  ResultWriter writer(std::move(result), room);
  PassOutput out(in, writer, &places);
  std::size_t pos = 0;       // in[0, pos) is written
  bool greaterLeft = true;   // false once a search for ">" found none
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].kind != e.openerKind || list[i].pos < pos) continue;
    const std::size_t opener = list[i].pos;
    out.Copy(pos, opener);
    out.Put(e.code);
    const ValueStart value = FindValueStart(in, opener, e);
    const std::size_t gt = greaterLeft ? FindFirstOf<u'>'>(in, value.pos) : kNone;
    if (gt == kNone) {
      greaterLeft = false;
      pos = value.pos;  // the rest of the tag stays as it is
      continue;
    }
    // The end mark, read from the list before the copies below pass it: the first closing tag or
    // further opener after the ">", or the end of the text.
    std::size_t j = i + 1;
    while (j < list.size() && (list[j].pos <= gt || (list[j].kind != e.openerKind && list[j].kind != e.closingKind))) {
      ++j;
    }
    const bool closed = j < list.size() && list[j].kind == e.closingKind;
    const std::size_t mark = j < list.size() ? list[j].pos : n;
    const std::size_t markEnd = closed ? list[j].end : mark;  // a closing tag is replaced

    out.Copy(value.pos, ValueEnd(in, value, gt, e));
    out.Put(u']');
    if (e.link) RemoveTags(out, gt + 1, mark);
    else out.Copy(gt + 1, mark);
    out.Put(e.endCode);
    pos = markEnd;
    i = j - 1;
  }
  out.Copy(pos, n);
  out.Finish();
  result = std::move(writer).Finish();
  return true;
}

// ---- The unquoted colours ---------------------------------------------------------------------

// One bit per unit of a text.
class UnitMarks {
 public:
  explicit UnitMarks(std::size_t n) : words_(n / kBits + 1, 0) {}

  void Set(std::size_t p) { words_[p / kBits] |= std::uint64_t{1} << (p % kBits); }
  bool Test(std::size_t p) const { return (words_[p / kBits] >> (p % kBits) & 1) != 0; }

  // The first marked unit at or after p, or kNone.
  std::size_t Next(std::size_t p) const {
    std::size_t i = p / kBits;
    if (i >= words_.size()) return kNone;
    std::uint64_t word = words_[i] & (~std::uint64_t{0} << (p % kBits));
    while (word == 0) {
      if (++i == words_.size()) return kNone;
      word = words_[i];
    }
    return i * kBits + scan::LowestSetBit(word);
  }

 private:
  static constexpr std::size_t kBits = 64;
  std::vector<std::uint64_t> words_;
};

// The next closing tag of the kind from the entry `next` of the list on that lies after the ">"
// at gt and is still in the text, or null; next moves past the entries passed over, which no later
// opener of the phase can take.
const Place* NextFreeClosing(const std::vector<Place>& list, const UnitMarks& marked, Kind kind, std::size_t gt,
                             std::size_t& next) {
  for (; next < list.size(); ++next) {
    const Place& p = list[next];
    if (p.kind == kind && p.pos > gt && !marked.Test(p.pos) && !marked.Test(p.end - 1)) return &list[next++];
  }
  return nullptr;
}

// What the unquoted colours take: the units marked, and the output's length.
struct ColourTakes {
  explicit ColourTakes(std::size_t n) : marked(n) {}

  UnitMarks marked;
  std::size_t appended = 0;  // the colours closed at the end of the text
  std::size_t length = 0;    // of the output
};

// What the unquoted colours take. All upper-case openers are rewritten before the lower-case ones,
// each taking the first ">" after it that is still a ">" and then the first closing tag after that
// which is still in the text (upper case first). The rewrites keep the other forms where they
// stood, so what each opener takes is marked in the input first, and the text is then written
// once.
//
// Within one case, openers come in text order, and the ">" each takes lies after the one taken
// before it (those in between were taken already), and likewise for the closing tags of each
// case; so one forward cursor per kind suffices in each phase, and the marking is linear. A
// closing tag that a cursor passes over (before the ">" just taken, taken, or ending in a ">"
// taken as a bracket) cannot be taken later in the phase.
//
// A mark needs no kind: the unit marked tells it. An opener begins with "<" and a letter, a
// closing tag with "</", and a ">" marked on its own is a bracket; the ">" that ends a taken
// closing tag is marked too, so that no opener takes it, and is written with its tag.
ColourTakes MarkUnquotedColours(View in, const Places& places) {
  static_assert(kUpperColourOpener.size() == kLowerColourOpener.size(), "an opener's length tells no case");
  const std::vector<Place>& list = places.list;
  const std::size_t n = in.size();
  ColourTakes takes(n);
  UnitMarks& marked = takes.marked;
  std::size_t taken = 0, takenUnits = 0;  // the closing tags taken, and their units
  constexpr Kind kOpenerKinds[] = {kUpperColour, kLowerColour};
  constexpr Kind kClosingKinds[] = {kUpperColourClose, kLowerColourClose};
  for (const Kind openerKind : kOpenerKinds) {
    std::size_t greaterFrom = 0;          // the ">"s before it are taken
    std::size_t nextClosing[2] = {0, 0};  // for each case, the list's entries before it are passed
    for (const Place& opener : list) {
      if (opener.kind != openerKind) continue;
      marked.Set(opener.pos);
      std::size_t gt = FindFirstOf<u'>'>(in, std::max(opener.end, greaterFrom));
      while (gt != kNone && marked.Test(gt)) gt = FindFirstOf<u'>'>(in, gt + 1);
      greaterFrom = gt == kNone ? n : gt + 1;
      if (gt == kNone) continue;  // no ">" left: rewritten, no closing code
      marked.Set(gt);
      const Place* closing = NextFreeClosing(list, marked, kClosingKinds[0], gt, nextClosing[0]);
      if (closing == nullptr) closing = NextFreeClosing(list, marked, kClosingKinds[1], gt, nextClosing[1]);
      if (closing == nullptr) {
        ++takes.appended;
        continue;
      }
      marked.Set(closing->pos);
      marked.Set(closing->end - 1);
      ++taken;
      takenUnits += closing->end - closing->pos;
    }
  }
  // Each opener's code is shorter than the opener, a bracket as long as its ">", and every
  // closing tag taken or colour closed at the end gets "[/color]". The openers and the closing
  // tags are apart in the text, so the units they leave are never fewer than none.
  const std::size_t openers = places.count[kUpperColour] + places.count[kLowerColour];
  takes.length = n - openers * (kUpperColourOpener.size() - kColourCode.size()) - takenUnits +
                 (taken + takes.appended) * kColourEnd.size();
  return takes;
}

// The unquoted colours, from in into result; false, with result untouched, when the text holds no
// opener.
bool UnquotedColourPass(View in, const Places& places, std::u16string& result) {
  if (places.count[kUpperColour] + places.count[kLowerColour] == 0) return false;
  const ColourTakes takes = MarkUnquotedColours(in, places);
  ResultWriter out(std::move(result), takes.length, ResultWriter::Room::kExact);
  std::size_t run = 0;  // in[0, run) is written
  for (std::size_t p = takes.marked.Next(0); p != kNone; p = takes.marked.Next(run)) {
    out.Put(in.substr(run, p - run));
    if (in[p] == u'>') {
      out.Put(u']');
      run = p + 1;
    } else if (in[p + 1] == u'/') {
      out.Put(kColourEnd);
      const std::size_t upperEnd = ClosingTagEnd(in, p, kUpperColourClosing);
      run = upperEnd != kNone ? upperEnd : ClosingTagEnd(in, p, kLowerColourClosing);
    } else {
      out.Put(kColourCode);
      run = p + kUpperColourOpener.size();
    }
  }
  out.Put(in.substr(run));
  for (std::size_t i = 0; i < takes.appended; ++i) out.Put(kColourEnd);
  result = std::move(out).Finish();
  return true;
}

}  // namespace

std::size_t RemoveTagsInRange(std::u16string_view text, std::size_t start, std::size_t end, ResultWriter& out) {
  PassOutput w(text, out, nullptr);
  return RemoveTags(w, start, end);
}

// The passes in their order. Each reads the output of the last pass that changed the text (the
// text itself at first) and writes into the spare block; the two blocks trade places after each
// pass that changed something.
std::u16string HtmlToBBCodes(std::u16string_view text) {
  // Every pass needs a "<" to change anything, and none writes one.
  if (!scan::Contains<u'<'>(text)) return std::u16string(text);
  static constexpr PairedForms kPairedPasses[] = {
      {kUpperLink, kUpperLinkClose, kUpperLinkOpener, kUrlCode, kUrlEnd, true},
      {kLowerLink, kLowerLinkClose, kLowerLinkOpener, kUrlCode, kUrlEnd, true},
      {kUpperQuoted, kUpperColourClose, kUpperQuotedOpener, kColourCode, kColourEnd, false},
      {kLowerQuoted, kLowerColourClose, kLowerQuotedOpener, kColourCode, kColourEnd, false},
  };
  Places places(text.size());
  std::u16string written, spare;  // the output of the last pass that changed the text; a spare block
  View current = text;
  bool changed = false;
  const auto passed = [&](bool wrote) {
    if (!wrote) return;
    written.swap(spare);
    current = written;
    changed = true;
  };
  passed(StyleFormsPass(current, places, spare));
  for (const PairedForms& pass : kPairedPasses) passed(LinkOrQuotedColourPass(current, places, spare, pass));
  passed(UnquotedColourPass(current, places, spare));
  return changed ? std::move(written) : std::u16string(text);
}
