#include "remove_html.h"

#include <cstddef>

namespace {

// True when the form lies entirely within the text at pos; never looks past the end.
bool FormAt(std::u16string_view text, std::size_t pos, std::u16string_view form) {
  if (pos + form.size() > text.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (text[pos + i] != form[i]) return false;
  }
  return true;
}

struct LineTag {
  std::u16string_view form;
  std::u16string_view replacement;
};

constexpr LineTag kLineTags[] = {
    {u"<P>", u"\r\n\r\n"},  {u"<p>", u"\r\n\r\n"},  {u"</P>", u"\r\n\r\n"}, {u"</p>", u"\r\n\r\n"},
    {u"<BR>", u"\r\n"},     {u"<br>", u"\r\n"},     {u"<HR>", u"\r\n"},     {u"<hr>", u"\r\n"},
};

// Paragraph, line-break and rule tags, from the input into out.
// One left-to-right sweep gives the same text as replacing the eight forms one after the other
// with searches from the start: every form begins with its only U+003C LESS-THAN SIGN and ends
// with its only U+003E GREATER-THAN SIGN, so two occurrences never overlap, and CR LF contains no
// character of any form, so a replacement never completes a new occurrence.
void ReplaceLineTags(std::u16string_view text, std::u16string& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lt = text.find(u'<', pos);
    if (lt == std::u16string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, lt - pos));
    pos = lt;
    bool replaced = false;
    for (const LineTag& tag : kLineTags) {
      if (FormAt(text, pos, tag.form)) {
        out.append(tag.replacement);
        pos += tag.form.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(text[pos++]);
  }
}

// Tag removal, in place. Restarting at the beginning after each removal only finds the next "<"
// after the removed span (the text before it holds no "<"), so the sweep continues there. It must
// run on the output of ReplaceLineTags: in "a<x<br>y" the "<br>" is a line end, not the end of a
// tag, and the unclosed "<x" stays.
void RemoveTags(std::u16string& s) {
  std::size_t read = 0;
  std::size_t write = 0;
  const std::size_t size = s.size();
  while (read < size) {
    if (s[read] != u'<') {
      s[write++] = s[read++];
      continue;
    }
    const std::size_t gt = s.find(u'>', read + 1);
    if (gt == std::u16string::npos) {
      // U+003C LESS-THAN SIGN without a closing sign: it and everything after it stay.
      while (read < size) s[write++] = s[read++];
      break;
    }
    read = gt + 1;
  }
  s.resize(write);
}

struct Entity {
  std::u16string_view name;
  char16_t character;
};

constexpr Entity kEntities[] = {
    {u"&quot;", u'"'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&apos;", u'\''}, {u"&amp;", u'&'},
};

// Entity decoding, in place, all five entities in one sweep. That equals five sub-passes because
// entities never overlap (each begins with its only "&" and ends with its only ";") and no decoded
// character can begin or complete an entity of an earlier sub-pass; decoding is one level deep
// because the cursor moves past what it wrote. The "&amp;" sub-pass alone can end early: when the
// "&" just decoded reads "&amp;" again with the following "amp;", the next search from the start
// finds an occurrence at the remembered position, so from there on "&amp;" stays encoded.
void DecodeEntities(std::u16string& s) {
  const std::u16string_view text(s);  // reads stay at or after the write position
  std::size_t read = 0;
  std::size_t write = 0;
  bool decodeAmp = true;
  while (read < text.size()) {
    const char16_t c = text[read];
    if (c == u'&') {
      const Entity* found = nullptr;
      for (const Entity& entity : kEntities) {
        if (entity.character == u'&' && !decodeAmp) continue;
        if (FormAt(text, read, entity.name)) {
          found = &entity;
          break;
        }
      }
      if (found != nullptr) {
        s[write++] = found->character;
        read += found->name.size();
        if (found->character == u'&' && FormAt(text, read, u"amp;")) decodeAmp = false;
        continue;
      }
    }
    s[write++] = c;
    ++read;
  }
  s.resize(write);
}

}  // namespace

std::u16string RemoveHtml(std::u16string_view text) {
  std::u16string out;
  // Only "<P>" and "<p>" grow the text, by one unit per three, so this is the only allocation.
  out.reserve(text.size() + text.size() / 3);
  ReplaceLineTags(text, out);
  RemoveTags(out);
  DecodeEntities(out);
  return out;
}
