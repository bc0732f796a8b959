// The translation template holds exactly the texts of the options page's dialog, as compiled into
// velsum.dll, one entry each, so that a language pack made from it translates the whole page.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "dialog_template.h"
#include "file_version.h"

namespace {

std::vector<std::string> DialogTexts() {
  HMODULE dll = LoadLibraryExA(PluginBesideMe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!dll) return {};
  std::vector<std::string> texts;
  if (HRSRC resource = FindResourceA(dll, MAKEINTRESOURCEA(109), MAKEINTRESOURCEA(5) /* RT_DIALOG */)) {
    HGLOBAL loaded = LoadResource(dll, resource);
    texts = testhost::DialogControlTexts(static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(dll, resource));
  }
  FreeLibrary(dll);
  return texts;
}

struct Entry {
  std::string text, translation;
};

// The entries of a language-pack file: "[text]" on a line, its translation on the next one;
// lines starting with ";" and empty lines between entries are comments and spacing.
std::vector<Entry> ReadEntries(const std::string& file, std::string* problem) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *problem = "cannot open " + file;
    return {};
  }
  std::vector<Entry> entries;
  std::string line;
  bool expectTranslation = false;
  while (std::getline(in, line)) {
    if (line.empty() || line.back() != '\r') {
      *problem = "a line without CR LF: " + line;
      return {};
    }
    line.pop_back();
    if (expectTranslation) {
      entries.back().translation = line;
      expectTranslation = false;
    } else if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      entries.push_back({line.substr(1, line.size() - 2), ""});
      expectTranslation = true;
    } else if (!line.empty() && line[0] != ';') {
      *problem = "a line outside any entry: " + line;
      return {};
    }
  }
  if (expectTranslation) *problem = "the last entry has no translation line";
  return entries;
}

TEST(TranslationTemplate, HasEveryTextOfTheDialogOnce) {
  const std::vector<std::string> texts = DialogTexts();
  ASSERT_EQ(texts.size(), 9u) << "the dialog resource of velsum.dll";
  std::string problem;
  const std::vector<Entry> entries = ReadEntries(VELSUM_TRANSLATION_TEMPLATE, &problem);
  ASSERT_TRUE(problem.empty()) << problem;

  std::multiset<std::string> inTemplate, inDialog(texts.begin(), texts.end());
  for (const Entry& e : entries) {
    inTemplate.insert(e.text);
    EXPECT_EQ(e.translation, e.text) << "an untranslated entry shows the English text";
  }
  EXPECT_EQ(inTemplate, inDialog);
  for (const std::string& text : inTemplate) EXPECT_EQ(inTemplate.count(text), 1u) << text;
}

}  // namespace
