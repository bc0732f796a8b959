// Reading a compiled dialog template (DLGTEMPLATEEX) from a module's resources, as the dialog
// manager reads it, without trusting its sizes.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace testhost {

// A bounded reader over the resource bytes: every read checks the size first, and a read past
// the end marks the template as malformed instead of reading on.
struct TemplateReader {
  const BYTE* data;
  std::size_t size;
  std::size_t pos = 0;
  bool ok = true;

  template <typename T>
  T Read() {
    T value{};
    if (pos + sizeof(T) > size) {
      ok = false;
      return value;
    }
    std::memcpy(&value, data + pos, sizeof(T));
    pos += sizeof(T);
    return value;
  }
  // A NUL-terminated UTF-16 text; every template text here is ASCII, so it is returned as bytes
  // (a unit above 0x7F shows as '?').
  std::string Text() {
    std::string text;
    for (;;) {
      const WORD unit = Read<WORD>();
      if (!ok || unit == 0) return text;
      text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
  }
  // A name or an ordinal: "" for none, "#n" for ordinal n, else the text.
  std::string NameOrOrdinal() {
    if (pos + 2 > size) {
      ok = false;
      return "";
    }
    WORD first;
    std::memcpy(&first, data + pos, 2);
    if (first == 0x0000) {
      pos += 2;
      return "";
    }
    if (first == 0xFFFF) {
      pos += 2;
      return "#" + std::to_string(Read<WORD>());
    }
    return Text();
  }
  void AlignToDword() { pos = (pos + 3) & ~static_cast<std::size_t>(3); }
};

// The texts of every control of an extended dialog template, in resource order; empty when the
// template cannot be read.
inline std::vector<std::string> DialogControlTexts(const BYTE* data, std::size_t size) {
  TemplateReader in{data, size};
  if (in.Read<WORD>() != 1 || in.Read<WORD>() != 0xFFFF) return {};
  in.pos += 12;  // help id, extended style, style
  const WORD count = in.Read<WORD>();
  in.pos += 8;  // position and size
  in.NameOrOrdinal();  // menu
  in.NameOrOrdinal();  // class
  in.Text();           // caption
  in.pos += 6;         // point size, weight, italic, character set
  in.Text();           // typeface
  std::vector<std::string> texts;
  for (WORD i = 0; i < count && in.ok; ++i) {
    in.AlignToDword();
    in.pos += 24;  // help id, extended style, style, position, size, id
    in.NameOrOrdinal();  // class
    texts.push_back(in.NameOrOrdinal());
    in.pos += in.Read<WORD>();  // creation data
  }
  if (!in.ok) return {};
  return texts;
}

}  // namespace testhost
