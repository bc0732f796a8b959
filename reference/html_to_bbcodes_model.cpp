#include "html_to_bbcodes_model.h"

namespace {

// A bold, italic or underline form: its opener and closing tag in both cases, and its codes.
struct SimpleForm {
  std::u16string_view openUpper, openLower, closeUpper, closeLower, codeOpen, codeClose;
};
constexpr SimpleForm kSimpleForms[] = {
    {u"<B>", u"<b>", u"</B>", u"</b>", u"[b]", u"[/b]"},
    {u"<I>", u"<i>", u"</I>", u"</i>", u"[i]", u"[/i]"},
    {u"<U>", u"<u>", u"</U>", u"</u>", u"[u]", u"[/u]"},
};

// An opener and the closing form that ends what it opens (without its optional blanks and ">").
struct PairForm {
  std::u16string_view opener, closing;
};
// The link forms, upper case first.
constexpr PairForm kLinkForms[] = {{u"<A HREF", u"</A"}, {u"<a href", u"</a"}};
// The quoted colours, upper case first; the opener is the 13 characters ending in the quotation
// mark.
constexpr PairForm kQuotedColours[] = {{u"<FONT COLOR=\"", u"</FONT"}, {u"<font color=\"", u"</font"}};
// The unquoted colours: all upper-case openers are rewritten before the lower-case ones, and each
// takes the first closing tag still free, upper case before lower case.
constexpr PairForm kUnquotedColours[] = {{u"<FONT COLOR=", u"</FONT"}, {u"<font color=", u"</font"}};

using Text = std::u16string;
constexpr std::size_t kNone = Text::npos;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The first closing tag (form, optional blanks, ">") at or after from; *end is one past its ">".
std::size_t FindClosing(const Text& t, std::u16string_view form, std::size_t from, std::size_t* end) {
  for (std::size_t p = t.find(form, from); p != kNone; p = t.find(form, p + 1)) {
    std::size_t q = p + form.size();
    while (q < t.size() && IsBlank(t[q])) ++q;
    if (q < t.size() && t[q] == u'>') {
      *end = q + 1;
      return p;
    }
  }
  return kNone;
}

// A bold, italic or underline form: the first opener (upper case first) becomes its code, and so
// does the first closing tag anywhere in the text (upper case first); without one, the closing
// code is appended.
void SimpleForms(Text& t, const SimpleForm& f) {
  for (;;) {
    std::size_t o = t.find(f.openUpper);
    if (o == kNone) o = t.find(f.openLower);
    if (o == kNone) return;
    t.replace(o, 3, f.codeOpen);
    std::size_t c = t.find(f.closeUpper);
    if (c == kNone) c = t.find(f.closeLower);
    if (c != kNone) {
      t.replace(c, 4, f.codeClose);
    } else {
      t += f.codeClose;
    }
  }
}

// The link forms of one case.
void LinkForms(Text& t, const PairForm& form) {
  const std::u16string_view opener = form.opener, closing = form.closing;
  for (;;) {
    // 1. The first opener.
    const std::size_t o = t.find(opener);
    if (o == kNone) return;

    // 2. Read the opener up to where the address begins.
    std::size_t v = o + opener.size();
    while (v < t.size() && IsBlank(t[v])) ++v;
    bool hasValue = false;
    char16_t quote = 0;
    if (v < t.size() && t[v] == u'=') {
      hasValue = true;
      ++v;
      while (v < t.size() && IsBlank(t[v])) ++v;
      if (v < t.size() && (t[v] == u'"' || t[v] == u'\'')) quote = t[v++];
    }

    // 3. The tag's ">"; without one the characters read become "[url=" and the rest stays.
    const std::size_t gt = t.find(u'>', v);
    if (gt == kNone) {
      t.replace(o, v - o, u"[url=");
      continue;
    }

    // 4. The address; the tag from the less-than sign through the ">" becomes "[url=address]".
    std::size_t e = v;
    if (hasValue) {
      while (e < gt && t[e] != u'<' && (quote != 0 ? t[e] != quote : !IsBlank(t[e]))) ++e;
    }
    const Text address = t.substr(v, e - v);
    t.replace(o, gt + 1 - o, u"[url=" + address + u"]");
    const std::size_t start = o;

    // 5. The end mark: the first closing tag or further opener after the link's start.
    std::size_t closeEnd = 0;
    const std::size_t c = FindClosing(t, closing, start + 1, &closeEnd);
    const std::size_t f = t.find(opener, start + 1);
    enum { kClosing, kOpener, kEnd } kind = kEnd;
    std::size_t mark = t.size();
    if (c != kNone && (f == kNone || c < f)) {
      kind = kClosing;
      mark = c;
    } else if (f != kNone) {
      kind = kOpener;
      mark = f;
    }

    // 6. Remove the tags between the link's start and the end mark.
    const std::size_t newMark = RemoveTagsInRangeModel(t, start, mark);

    // 7. Close the link.
    if (kind == kClosing) {
      closeEnd -= mark - newMark;
      t.replace(newMark, closeEnd - newMark, u"[/url]");
    } else if (kind == kOpener) {
      t.insert(newMark, u"[/url]");
    } else {
      t += u"[/url]";
    }
  }
}

// The quoted colours of one case.
void QuotedColours(Text& t, const PairForm& form) {
  const std::u16string_view opener = form.opener, closing = form.closing;
  for (;;) {
    const std::size_t o = t.find(opener);
    if (o == kNone) return;
    t.replace(o, opener.size(), u"[color=");
    const std::size_t p = o + 7;
    const std::size_t gt = t.find(u'>', p);
    if (gt == kNone) continue;
    const std::size_t q = t.find(u'"', p);
    const std::size_t e = (q != kNone && q < gt) ? q : gt;
    t.replace(e, gt + 1 - e, u"]");
    const std::size_t bracket = e;
    std::size_t closeEnd = 0;
    const std::size_t c = FindClosing(t, closing, bracket, &closeEnd);
    const std::size_t f = t.find(opener, bracket);
    if (c != kNone && (f == kNone || c < f)) {
      t.replace(c, closeEnd - c, u"[/color]");
    } else if (f != kNone) {
      t.insert(f, u"[/color]");
    } else {
      t += u"[/color]";
    }
  }
}

// The unquoted colours, both cases.
void UnquotedColours(Text& t) {
  const PairForm& upper = kUnquotedColours[0];
  const PairForm& lower = kUnquotedColours[1];
  for (;;) {
    std::size_t o = t.find(upper.opener);
    if (o == kNone) o = t.find(lower.opener);
    if (o == kNone) return;
    t.replace(o, 12, u"[color=");
    const std::size_t gt = t.find(u'>', o + 7);
    if (gt == kNone) continue;
    t[gt] = u']';
    std::size_t closeEnd = 0;
    std::size_t c = FindClosing(t, upper.closing, gt, &closeEnd);
    if (c == kNone) c = FindClosing(t, lower.closing, gt, &closeEnd);
    if (c != kNone) {
      t.replace(c, closeEnd - c, u"[/color]");
    } else {
      t += u"[/color]";
    }
  }
}

}  // namespace

std::size_t RemoveTagsInRangeModel(std::u16string& text, std::size_t start, std::size_t end) {
  for (;;) {
    // 1. The first "<" at or after start.
    const std::size_t lt = text.find(u'<', start);
    if (lt == kNone || lt >= end) return end;
    // 2. The first ">" after it; a "<" without one before end stays with the rest of the range.
    const std::size_t gt = text.find(u'>', lt + 1);
    if (gt == kNone || gt >= end) return end;
    // 3. Remove both and what lies between; the rest moves up.
    text.erase(lt, gt + 1 - lt);
    end -= gt + 1 - lt;
    // 4. Again.
  }
}

std::u16string HtmlToBBCodesModel(std::u16string_view text) {
  Text t(text);
  for (const SimpleForm& f : kSimpleForms) SimpleForms(t, f);
  for (const PairForm& f : kLinkForms) LinkForms(t, f);
  for (const PairForm& f : kQuotedColours) QuotedColours(t, f);
  UnquotedColours(t);
  return t;
}

const std::vector<std::u16string>& HtmlToBBCodesForms() {
  static const std::vector<std::u16string> forms = [] {
    std::vector<std::u16string> out;
    for (const SimpleForm& f : kSimpleForms) {
      for (std::u16string_view form : {f.openUpper, f.openLower, f.closeUpper, f.closeLower}) out.emplace_back(form);
    }
    for (const auto& list : {kLinkForms, kQuotedColours, kUnquotedColours}) {
      for (std::size_t i = 0; i < 2; ++i) out.emplace_back(list[i].opener);
      for (std::size_t i = 0; i < 2; ++i) out.emplace_back(list[i].closing);
    }
    return out;
  }();
  return forms;
}
