#include "remove_html_model.h"

#include <cstddef>

namespace {

// A line tag in both cases and the line end it becomes.
struct LineTag {
  std::u16string_view upper, lower, replacement;
};
constexpr LineTag kLineTags[] = {
    {u"<P>", u"<p>", u"\r\n\r\n"},
    {u"</P>", u"</p>", u"\r\n\r\n"},
    {u"<BR>", u"<br>", u"\r\n"},
    {u"<HR>", u"<hr>", u"\r\n"},
};

// The entities in the order they are decoded, and their characters.
struct Entity {
  std::u16string_view form;
  char16_t character;
};
constexpr Entity kEntities[] = {
    {u"&quot;", u'"'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&apos;", u'\''}, {u"&amp;", u'&'},
};

// Replaces the upper-case form everywhere, then the lower-case one, each search from the beginning
// of the text.
void ReplaceLineTag(std::u16string& t, const LineTag& tag) {
  for (;;) {
    std::size_t pos = t.find(tag.upper);
    std::size_t length = tag.upper.size();
    if (pos == std::u16string::npos) {
      pos = t.find(tag.lower);
      length = tag.lower.size();
    }
    if (pos == std::u16string::npos) return;
    t.replace(pos, length, tag.replacement);
  }
}

void RemoveTags(std::u16string& t) {
  for (;;) {
    const std::size_t lt = t.find(u'<');
    if (lt == std::u16string::npos) return;
    const std::size_t gt = t.find(u'>', lt + 1);
    if (gt == std::u16string::npos) return;
    t.erase(lt, gt - lt + 1);
  }
}

// Decodes the entity from the beginning each time, and stops for good when the next one found lies
// at or before the one just decoded (a decoded "&" that reads the entity again with what follows).
void DecodeEntity(std::u16string& t, const Entity& entity) {
  bool remembered = false;
  std::size_t position = 0;
  for (;;) {
    const std::size_t pos = t.find(entity.form);
    if (pos == std::u16string::npos) return;
    if (remembered && pos <= position) return;
    t.replace(pos, entity.form.size(), 1, entity.character);
    position = pos;
    remembered = true;
  }
}

}  // namespace

std::u16string RemoveHtmlModel(std::u16string_view text) {
  std::u16string t(text);
  for (const LineTag& tag : kLineTags) ReplaceLineTag(t, tag);
  RemoveTags(t);
  for (const Entity& entity : kEntities) DecodeEntity(t, entity);
  return t;
}

const std::vector<std::u16string>& RemoveHtmlForms() {
  static const std::vector<std::u16string> forms = [] {
    std::vector<std::u16string> out;
    for (const LineTag& tag : kLineTags) {
      out.emplace_back(tag.upper);
      out.emplace_back(tag.lower);
    }
    for (const Entity& entity : kEntities) out.emplace_back(entity.form);
    return out;
  }();
  return forms;
}
