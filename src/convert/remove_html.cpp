#include "remove_html.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "result_writer.h"
#include "text_scan.h"

// RemoveHtml as one sweep over the input: line tags replaced, tags removed and entities decoded,
// each unit of the result written once, through one ResultWriter.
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
// deep because the sweep moves past what it wrote. The "&amp;" sub-pass alone can end early: when
// the "&" just decoded reads "&amp;" again with the following "amp;", the next search from the
// start finds an occurrence at the remembered position, so from there on "&amp;" stays encoded.
namespace {

using scan::FindFirstOf;
using scan::FormAt;
using scan::kNone;
using scan::View;

// ---- Line tags ----------------------------------------------------------------------------------

// "<P>" and "<p>", the only forms whose replacement, CR LF CR LF, is longer than they are.
constexpr std::size_t kParagraphOpeningLength = 3;
// "</P>" "</p>" "<BR>" "<br>" "<HR>" "<hr>".
constexpr std::size_t kOtherLineTagLength = 4;

// A line end, CR LF: a paragraph tag stands for two (a blank line), a line-break or rule tag for
// one.
constexpr View kLineEnd = u"\r\n";
constexpr View kTwoLineEnds = u"\r\n\r\n";
constexpr std::size_t kParagraphLineEnds = 2;
constexpr std::size_t kLineBreakLineEnds = 1;

// The longest result for a text of `length` units: every paragraph opening grows by one unit,
// every other form and unit gives at most itself, and a text holds at most length / 3 paragraph
// openings.
std::size_t LongestResult(std::size_t length) {
  return length + length / kParagraphOpeningLength * (kTwoLineEnds.size() - kParagraphOpeningLength);
}

// The number of line ends that the units from the "<" at lt through the ">" at gt stand for when
// they are a line tag (exact case), or 0 when they are none.
inline std::size_t LineEndsOf(View text, std::size_t lt, std::size_t gt) {
  const std::size_t length = gt - lt + 1;
  const char16_t a = text[lt + 1];
  if (length == kParagraphOpeningLength) {
    return scan::IsOneOf<u'P', u'p'>(a) ? kParagraphLineEnds : 0;
  }
  if (length != kOtherLineTagLength) return 0;
  const char16_t b = text[lt + 2];
  if (a == u'/') return scan::IsOneOf<u'P', u'p'>(b) ? kParagraphLineEnds : 0;
  const bool upper = scan::IsOneOf<u'B', u'H'>(a) && b == u'R';  // "<BR>" "<HR>"
  const bool lower = scan::IsOneOf<u'b', u'h'>(a) && b == u'r';  // "<br>" "<hr>"
  return upper || lower ? kLineBreakLineEnds : 0;
}

// Writes `count` line ends: one or two.
void PutLineEnds(std::size_t count, ResultWriter& out) {
  out.Put(count == kParagraphLineEnds ? kTwoLineEnds : kLineEnd);
}

// A line tag found by its ">": where its "<" stands, and the number of line ends it stands for
// (0: no line tag ends there).
struct LineTag {
  std::size_t start;
  std::size_t lineEnds;
};

// The line tag that ends at the ">" at gt and begins at or after from, if there is one.
inline LineTag LineTagEndingAt(View text, std::size_t from, std::size_t gt) {
  for (const std::size_t length : {kParagraphOpeningLength, kOtherLineTagLength}) {
    if (gt + 1 < from + length) break;
    const std::size_t lt = gt + 1 - length;
    if (text[lt] != u'<') continue;
    const std::size_t lineEnds = LineEndsOf(text, lt, gt);
    if (lineEnds != 0) return {lt, lineEnds};
  }
  return {kNone, 0};
}

// ---- Searches -----------------------------------------------------------------------------------

// Most tags end within this many units of their "<", and most runs of text between two tags or
// entities are shorter than this.
constexpr std::size_t kShortTag = 16;
constexpr std::size_t kShortRun = 8;

// The first ">" at or after from, which may end a tag.
std::size_t TagEnd(View text, std::size_t from) { return scan::FindStop<kShortTag, u'>'>(text, from); }

// Where copying stops: the first "<" or "&" at or after from.
std::size_t CopyEnd(View text, std::size_t from) { return scan::FindStop<kShortRun, u'<', u'&'>(text, from); }

// ---- Entities -----------------------------------------------------------------------------------

struct EntityForm {
  View form;
  char16_t decoded;
};

constexpr EntityForm kQuot{u"&quot;", u'"'};
constexpr EntityForm kLt{u"&lt;", u'<'};
constexpr EntityForm kGt{u"&gt;", u'>'};
constexpr EntityForm kApos{u"&apos;", u'\''};
constexpr EntityForm kAmp{u"&amp;", u'&'};

// The units that end "&amp;" decoding when they follow a decoded "&amp;".
constexpr View kAmpTail = u"amp;";

// The only entity that units beginning with "&" can begin, or nullptr when there is none. The
// unit after the "&" names it, and after "&a" the unit after that tells "&amp;" from "&apos;"
// (while "&amp;" is decoded).
const EntityForm* CandidateAt(View units, bool decodeAmp) {
  constexpr std::size_t kName = 1;
  constexpr std::size_t kAfterA = 2;
  if (units.size() <= kName) return nullptr;
  switch (units[kName]) {
    case u'q': return &kQuot;
    case u'l': return &kLt;
    case u'g': return &kGt;
    case u'a': {
      const bool amp = decodeAmp && units.size() > kAfterA && units[kAfterA] == kAmp.form[kAfterA];
      return amp ? &kAmp : &kApos;
    }
    default: return nullptr;
  }
}

// How many units at the start of `units` agree with form.
std::size_t Agreement(View units, View form) {
  const std::size_t most = units.size() < form.size() ? units.size() : form.size();
  std::size_t agree = 0;
  while (agree < most && units[agree] == form[agree]) ++agree;
  return agree;
}

// True when a "<" ends the units that agree with a form, so that a tag may join them to the rest
// of the form.
bool CutByTag(View units, std::size_t agree) { return agree < units.size() && units[agree] == u'<'; }

// What may wait in the result for the units that the sweep writes after it.
enum class Pending {
  kNothing,
  kCutEntity,  // the "&" at the pending position begins an entity that a tag cut
  kAmpTail,    // the pending position follows a decoded "&amp;": does "amp;" come next?
};

// The decoding of entities, and what waits in the result. An entity whose units all stand in the
// input before the next "<" stands so in the result too, and is decoded where the sweep meets its
// "&". Only when a "<" cuts a beginning of one (as in "&l<b>t;") do the units after the tag
// decide: that "&" waits in the result and is decided there when the next "&" of the result
// comes or the result ends, as no unit after those can belong to its entity (none of them is an
// "&", and a decoded character comes only from an "&"). Each unit written while it waits moves at
// most once, by the decoding. After a decoded "&amp;" whose next units read a beginning of "amp;"
// up to a "<", it is that decoded "&" that waits: whether "amp;" follows it in the result decides
// whether "&amp;" is decoded further on.
class Entities {
 public:
  explicit Entities(ResultWriter& out) : out_(out) {}

  // The "&" at pos of the text: decides what waits, then writes the entity's character, or the
  // units that agree with an entity (which may wait, when a "<" cuts them). Returns where the
  // sweep goes on.
  std::size_t Decode(View text, std::size_t pos) {
    Decide();
    const View units = text.substr(pos);
    const EntityForm* const entity = CandidateAt(units, decodeAmp_);
    const std::size_t agree = entity != nullptr ? Agreement(units, entity->form) : 1;  // the "&"
    if (entity != nullptr && agree == entity->form.size()) {
      out_.Put(entity->decoded);
      if (entity == &kAmp) AfterAmp(text.substr(pos + agree));
    } else {
      if (CutByTag(units, agree)) Wait(Pending::kCutEntity, out_.Size());
      out_.Put(units.substr(0, agree));
    }
    return pos + agree;
  }

  // Decides what waits from the units written after it: called when the next unit of the result
  // is an "&", or when there is none.
  void Decide() {
    const Pending pending = pending_;
    if (pending == Pending::kNothing) return;
    pending_ = Pending::kNothing;
    const View after = out_.Written().substr(at_);
    if (pending == Pending::kAmpTail) {
      if (Agreement(after, kAmpTail) == kAmpTail.size()) decodeAmp_ = false;
      return;
    }
    const EntityForm* const entity = CandidateAt(after, decodeAmp_);
    if (entity == nullptr || Agreement(after, entity->form) != entity->form.size()) return;
    out_.Replace(at_, entity->form.size(), entity->decoded);
    if (entity == &kAmp && Agreement(out_.Written().substr(at_ + 1), kAmpTail) == kAmpTail.size()) {
      decodeAmp_ = false;
    }
  }

 private:
  // After a decoded "&amp;" whose "&" was just written: "amp;" next ends "&amp;" decoding, and a
  // beginning of it up to a "<" leaves the result to decide.
  void AfterAmp(View next) {
    const std::size_t agree = Agreement(next, kAmpTail);
    if (agree == kAmpTail.size()) {
      decodeAmp_ = false;
    } else if (CutByTag(next, agree)) {
      Wait(Pending::kAmpTail, out_.Size());
    }
  }

  void Wait(Pending pending, std::size_t at) {
    pending_ = pending;
    at_ = at;
  }

  ResultWriter& out_;
  Pending pending_ = Pending::kNothing;
  std::size_t at_ = 0;     // the pending position in the result
  bool decodeAmp_ = true;  // false once the "&amp;" sub-pass has ended
};

// ---- The sweep ----------------------------------------------------------------------------------

// The sweep's states: copying the text between tags, inside a tag (from a "<" to the ">" that
// ends it, which goes with everything between or becomes line ends), or keeping (after a "<" that
// no ">" closes: tag removal has ended, and only line tags and entities change). In each, an
// entity that a tag cut may be waiting in the result.
enum class State { kCopying, kInTag, kKeeping, kDone };

// A step of the sweep: the state it leads to, and the next unit of the text.
struct Step {
  State state;
  std::size_t pos;
};

// Copying, at pos: the text up to the next "<" or "&" goes to the result as it stands.
Step Copying(View text, std::size_t pos, ResultWriter& out, Entities& entities) {
  const std::size_t stop = CopyEnd(text, pos);
  if (stop == kNone) {
    out.Put(text.substr(pos));
    return {State::kDone, text.size()};
  }
  if (stop != pos) out.Put(text.substr(pos, stop - pos));
  if (text[stop] == u'<') return {State::kInTag, stop};
  return {State::kCopying, entities.Decode(text, stop)};
}

// Inside a tag, at its "<" at lt: the first ">" after it ends a line tag that begins at the "<",
// or else ends the tag unless it ends a line tag that begins inside it (such a ">" went with its
// line tag before the tags were removed, and that line tag goes with the tag). Tags that follow
// one another are removed here one after the other.
Step InTag(View text, std::size_t lt, ResultWriter& out) {
  for (;;) {
    std::size_t gt = TagEnd(text, lt + 1);
    for (; gt != kNone; gt = TagEnd(text, gt + 1)) {
      const LineTag tag = LineTagEndingAt(text, lt, gt);
      if (tag.start == lt) PutLineEnds(tag.lineEnds, out);
      if (tag.start == lt || tag.lineEnds == 0) break;
    }
    if (gt == kNone) return {State::kKeeping, lt};
    lt = gt + 1;
    if (lt == text.size() || text[lt] != u'<') return {State::kCopying, lt};
  }
}

// Keeping, at pos: every "<" stays; a ">" from here on is the last unit of a line tag, which
// becomes its line ends.
Step Keeping(View text, std::size_t pos, ResultWriter& out, Entities& entities) {
  const std::size_t stop = FindFirstOf<u'&', u'>'>(text, pos);
  if (stop == kNone) {
    out.Put(text.substr(pos));
    return {State::kDone, text.size()};
  }
  if (text[stop] == u'&') {
    out.Put(text.substr(pos, stop - pos));
    return {State::kKeeping, entities.Decode(text, stop)};
  }
  const LineTag tag = LineTagEndingAt(text, pos, stop);
  if (tag.lineEnds == 0) {
    out.Put(text.substr(pos, stop + 1 - pos));
  } else {
    out.Put(text.substr(pos, tag.start - pos));
    PutLineEnds(tag.lineEnds, out);
  }
  return {State::kKeeping, stop + 1};
}

}  // namespace

std::u16string RemoveHtml(std::u16string_view text) {
  ResultWriter out(LongestResult(text.size()));
  Entities entities(out);
  Step step{State::kCopying, 0};
  while (step.state != State::kDone) {
    switch (step.state) {
      case State::kCopying: step = Copying(text, step.pos, out, entities); break;
      case State::kInTag: step = InTag(text, step.pos, out); break;
      case State::kKeeping: step = Keeping(text, step.pos, out, entities); break;
      case State::kDone: break;
    }
  }
  entities.Decide();
  return std::move(out).Finish();
}
