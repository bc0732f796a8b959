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

constexpr View kParagraphBreak = u"\r\n\r\n";
constexpr View kLineBreak = u"\r\n";

// The longest result for a text of `length` units: every paragraph opening grows by one unit,
// every other form and unit gives at most itself, and a text holds at most length / 3 paragraph
// openings.
std::size_t LongestResult(std::size_t length) {
  return length + length / kParagraphOpeningLength * (kParagraphBreak.size() - kParagraphOpeningLength);
}

// A line tag found by its ">": where its "<" stands, and the line ends it stands for.
struct LineTag {
  std::size_t start = kNone;
  View ends;  // empty: no line tag ends there
};

// What the units from the "<" at lt through the ">" at gt stand for when they are a line tag
// (exact case); empty when they are none.
View LineEndsOf(View text, std::size_t lt, std::size_t gt) {
  const std::size_t length = gt - lt + 1;
  if (length == kParagraphOpeningLength) return scan::IsOneOf<u'P', u'p'>(text[lt + 1]) ? kParagraphBreak : View();
  if (length != kOtherLineTagLength) return View();
  const char16_t a = text[lt + 1];
  const char16_t b = text[lt + 2];
  if (a == u'/') return scan::IsOneOf<u'P', u'p'>(b) ? kParagraphBreak : View();
  if ((scan::IsOneOf<u'B', u'H'>(a) && b == u'R') || (scan::IsOneOf<u'b', u'h'>(a) && b == u'r')) return kLineBreak;
  return View();
}

// The line tag that ends at the ">" at gt and begins at or after from, if there is one.
LineTag LineTagEndingAt(View text, std::size_t from, std::size_t gt) {
  for (const std::size_t length : {kParagraphOpeningLength, kOtherLineTagLength}) {
    if (gt + 1 < from + length) break;
    const std::size_t lt = gt + 1 - length;
    if (text[lt] != u'<') continue;
    const View ends = LineEndsOf(text, lt, gt);
    if (!ends.empty()) return {lt, ends};
  }
  return {};
}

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
constexpr EntityForm kEntityForms[] = {kQuot, kLt, kGt, kApos, kAmp};

// The units that end "&amp;" decoding when they follow a decoded "&amp;".
constexpr View kAmpTail = u"amp;";

// The entity that units begin with; nullptr when none does. "&amp;" counts only while it is
// decoded. The unit after the "&" tells which one it can be.
const EntityForm* EntityAt(View units, bool decodeAmp) {
  if (units.size() < kLt.form.size()) return nullptr;  // the shortest entities
  const auto at = [&](const EntityForm& e) { return FormAt(units, 0, e.form) ? &e : nullptr; };
  switch (units[1]) {
    case u'q': return at(kQuot);
    case u'l': return at(kLt);
    case u'g': return at(kGt);
    case u'a': {
      const EntityForm* const amp = decodeAmp ? at(kAmp) : nullptr;
      return amp != nullptr ? amp : at(kApos);
    }
    default: return nullptr;
  }
}

// The number of units at the start of `units` that a "<" ends while they are still a proper
// beginning of an entity, or 0: a tag that stands there may join the entity's two halves.
std::size_t CutAt(View units, bool decodeAmp) {
  constexpr std::size_t kLongestEntity = kQuot.form.size();  // and "&apos;"
  const std::size_t cut = units.substr(0, kLongestEntity).find(u'<');
  if (cut == View::npos) return 0;
  const View begun = units.substr(0, cut);
  for (const EntityForm& e : kEntityForms) {
    const bool known = decodeAmp || e.decoded != kAmp.decoded;
    if (known && cut < e.form.size() && e.form.substr(0, cut) == begun) return cut;
  }
  return 0;
}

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
  // units up to a "<" that cuts it, or the "&" alone. Returns where the sweep goes on.
  std::size_t Decode(View text, std::size_t pos) {
    Decide();
    const View units = text.substr(pos);
    const EntityForm* const entity = EntityAt(units, decodeAmp_);
    if (entity == nullptr) {
      const std::size_t cut = CutAt(units, decodeAmp_);
      if (cut == 0) {
        out_.Put(u'&');
        return pos + 1;
      }
      Wait(Pending::kCutEntity, out_.Size());
      out_.Put(units.substr(0, cut));
      return pos + cut;
    }
    out_.Put(entity->decoded);
    const std::size_t after = pos + entity->form.size();
    if (entity == &kAmp) AfterAmp(text.substr(after));
    return after;
  }

  // Decides what waits from the units written after it: called when the next unit of the result
  // is an "&", or when there is none.
  void Decide() {
    const Pending pending = pending_;
    if (pending == Pending::kNothing) return;
    pending_ = Pending::kNothing;
    const View after = out_.Written().substr(at_);
    if (pending == Pending::kAmpTail) {
      if (FormAt(after, 0, kAmpTail)) decodeAmp_ = false;
      return;
    }
    const EntityForm* const entity = EntityAt(after, decodeAmp_);
    if (entity == nullptr) return;
    out_.Replace(at_, entity->form.size(), entity->decoded);
    if (entity == &kAmp && FormAt(out_.Written(), at_ + 1, kAmpTail)) decodeAmp_ = false;
  }

 private:
  // After a decoded "&amp;" whose "&" was just written: "amp;" next ends "&amp;" decoding, and a
  // beginning of it up to a "<" leaves the result to decide.
  void AfterAmp(View next) {
    std::size_t agree = 0;
    while (agree < kAmpTail.size() && agree < next.size() && next[agree] == kAmpTail[agree]) ++agree;
    if (agree == kAmpTail.size()) {
      decodeAmp_ = false;
    } else if (agree < next.size() && next[agree] == u'<') {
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

class Sweep {
 public:
  explicit Sweep(View text) : text_(text), out_(LongestResult(text.size())), entities_(out_) {}

  std::u16string Run() && {
    State state = State::kCopying;
    while (state != State::kDone) {
      switch (state) {
        case State::kCopying: state = Copying(); break;
        case State::kInTag: state = InTag(); break;
        case State::kKeeping: state = Keeping(); break;
        case State::kDone: break;
      }
    }
    entities_.Decide();
    return std::move(out_).Finish();
  }

 private:
  // Copying: the text up to the next "<" or "&" goes to the result as it stands.
  State Copying() {
    const std::size_t stop = FindFirstOf<u'<', u'&'>(text_, pos_);
    if (stop == kNone) return PutRest();
    out_.Put(text_.substr(pos_, stop - pos_));
    pos_ = stop;
    if (text_[stop] == u'<') return State::kInTag;
    pos_ = entities_.Decode(text_, pos_);
    return State::kCopying;
  }

  // Inside a tag, at its "<": the first ">" after it ends a line tag that begins at the "<", or
  // else ends the tag unless it ends a line tag that begins inside it (such a ">" went with its
  // line tag before the tags were removed, and that line tag goes with the tag).
  State InTag() {
    for (std::size_t gt = FindFirstOf<u'>'>(text_, pos_ + 1); gt != kNone; gt = FindFirstOf<u'>'>(text_, gt + 1)) {
      const LineTag tag = LineTagEndingAt(text_, pos_, gt);
      if (tag.start == pos_) out_.Put(tag.ends);
      if (tag.start == pos_ || tag.ends.empty()) {
        pos_ = gt + 1;
        return State::kCopying;
      }
    }
    return State::kKeeping;
  }

  // Keeping: every "<" stays; a ">" from here on is the last unit of a line tag, which becomes
  // its line ends.
  State Keeping() {
    const std::size_t stop = FindFirstOf<u'&', u'>'>(text_, pos_);
    if (stop == kNone) return PutRest();
    if (text_[stop] == u'&') {
      out_.Put(text_.substr(pos_, stop - pos_));
      pos_ = entities_.Decode(text_, stop);
      return State::kKeeping;
    }
    const LineTag tag = LineTagEndingAt(text_, pos_, stop);
    if (tag.ends.empty()) {
      out_.Put(text_.substr(pos_, stop + 1 - pos_));
    } else {
      out_.Put(text_.substr(pos_, tag.start - pos_));
      out_.Put(tag.ends);
    }
    pos_ = stop + 1;
    return State::kKeeping;
  }

  State PutRest() {
    out_.Put(text_.substr(pos_));
    pos_ = text_.size();
    return State::kDone;
  }

  View text_;
  std::size_t pos_ = 0;  // the next unit of the text
  ResultWriter out_;
  Entities entities_;
};

}  // namespace

std::u16string RemoveHtml(std::u16string_view text) { return Sweep(text).Run(); }
