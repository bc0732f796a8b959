/*
 * Turns HTML into plain text by rewriting one string in place. Line-break forms go first, since
 * RemoveTags would erase them. Entities are decoded after the tags are gone, so a decoded "<"
 * never starts a tag, and "&amp;" comes last, so "&amp;lt;" ends as "&lt;".
 */
#include "remove_html_model.h"

#include <cstddef>

namespace {

// Replaces `first` everywhere, then `second`, each search from the beginning of the text.
void ReplaceForms(std::u16string& t, std::u16string_view first, std::u16string_view second,
                  std::u16string_view replacement) {
  for (;;) {
    std::size_t pos = t.find(first);
    std::size_t length = first.size();
    if (pos == std::u16string::npos) {
      pos = t.find(second);
      length = second.size();
    }
    if (pos == std::u16string::npos) return;
    t.replace(pos, length, replacement);
  }
}

void RemoveTags(std::u16string& t) {
  for (;;) {
    const std::size_t lt = t.find(u'<');
    if (lt == std::u16string::npos) return;
    const std::size_t gt = t.find(u'>', lt + 1);
    // Without a ">" after the first "<", no later "<" has one either; the rest stays.
    if (gt == std::u16string::npos) return;
    t.erase(lt, gt - lt + 1);
  }
}

void DecodeEntity(std::u16string& t, std::u16string_view entity, char16_t character) {
  bool remembered = false;
  std::size_t position = 0;
  for (;;) {
    const std::size_t pos = t.find(entity);
    if (pos == std::u16string::npos) return;
    // A match at or before the last replacement ends the whole pass: "&amp;amp;" becomes "&amp;"
    // at 0, is found at 0 again and stays.
    if (remembered && pos <= position) return;
    t.replace(pos, entity.size(), 1, character);
    position = pos;
    remembered = true;
  }
}

}  // namespace

std::u16string RemoveHtmlModel(std::u16string_view text) {
  std::u16string t(text);
  ReplaceForms(t, u"<P>", u"<p>", u"\r\n\r\n");
  ReplaceForms(t, u"</P>", u"</p>", u"\r\n\r\n");
  ReplaceForms(t, u"<BR>", u"<br>", u"\r\n");
  ReplaceForms(t, u"<HR>", u"<hr>", u"\r\n");
  RemoveTags(t);
  DecodeEntity(t, u"&quot;", u'"');
  DecodeEntity(t, u"&lt;", u'<');
  DecodeEntity(t, u"&gt;", u'>');
  DecodeEntity(t, u"&apos;", u'\'');
  DecodeEntity(t, u"&amp;", u'&');
  return t;
}
