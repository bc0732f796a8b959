// The translation template holds exactly the texts of the options page, as compiled into
// velsum.dll, one entry each, so that a language pack made from it translates the whole page: the
// tab names of the pages the plugin adds (the host translates them) and the texts of each page's
// dialog (the page has them translated with the dialog, those it shows at run time too); but for
// the texts that the host's own language pack translates, which the template leaves to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "dialog_template.h"
#include "fake_host.h"
#include "file_version.h"

namespace {

// The texts of a dialog's controls; controls without a text (the list of accounts) have none
// to translate.
std::vector<std::string> DialogTexts(HMODULE module, const char* dialog) {
  std::vector<std::string> texts;
  if (HRSRC resource = FindResourceA(module, dialog, MAKEINTRESOURCEA(5) /* RT_DIALOG */)) {
    HGLOBAL loaded = LoadResource(module, resource);
    texts = testhost::DialogControlTexts(static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(module, resource));
  }
  texts.erase(std::remove(texts.begin(), texts.end(), std::string()), texts.end());
  return texts;
}

// Every text of the pages the plugin adds when the Options dialog opens: their tab names, then
// the texts of their dialogs.
std::vector<std::string> PageTexts() {
  testhost::Host& host = testhost::Host::Get();
  host.Reset();
  if (!host.LoadPlugin(PluginBesideMe())) return {};
  host.optionsPages.clear();
  host.NotifyEvent(kEvtOptionsInitialise, 0, 0);
  std::vector<std::string> texts;
  for (const OptionsPage& page : host.optionsPages) {
    EXPECT_EQ(page.flags & kOptionsPageUnicode, 0u) << "ANSI tab names";
    if (page.tab) texts.push_back(page.tab);
    for (std::string& text : DialogTexts(page.instance, page.dialogTemplate)) texts.push_back(std::move(text));
  }
  EXPECT_EQ(host.optionsPages.size(), 2u) << "the General and the Accounts tab";
  host.UnloadPlugin();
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

// Texts of the pages that the host's own language pack translates: the host takes the first
// translation of a text that it finds, so a copy in the template would do nothing or replace
// the host's.
const std::set<std::string> kHostTranslated = {"General", "Accounts", "All contacts"};

TEST(TranslationTemplate, HasEveryTextOfThePagesOnce) {
  const std::vector<std::string> texts = PageTexts();
  // The two tab names, the nine texts of the first tab's dialog and the five of the second's.
  ASSERT_EQ(texts.size(), 16u) << "the pages of velsum.dll";
  std::string problem;
  const std::vector<Entry> entries = ReadEntries(VELSUM_TRANSLATION_TEMPLATE, &problem);
  ASSERT_TRUE(problem.empty()) << problem;

  std::multiset<std::string> inTemplate, inDialog;
  for (const std::string& text : texts)
    if (!kHostTranslated.count(text)) inDialog.insert(text);
  // Each text left to the host is one of the pages, so that the list above says what it means.
  for (const std::string& text : kHostTranslated)
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text << " is no text of the pages";
  for (const Entry& e : entries) {
    inTemplate.insert(e.text);
    EXPECT_EQ(e.translation, e.text) << "an untranslated entry shows the English text";
  }
  EXPECT_EQ(inTemplate, inDialog);
  for (const std::string& text : inTemplate) EXPECT_EQ(inTemplate.count(text), 1u) << text;
}

}  // namespace
