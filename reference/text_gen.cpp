/*
 * Makes the inputs for comparing text conversions with their models, and converts between UTF-8
 * and UTF-16 for literals and messages. Random texts mix given fragments with single units. The
 * systematic builders instead derive texts from a list of forms: prefixes, forms cut by a tag,
 * chains and closed forms. Their results are lists of the same kind, so one builder's output can
 * feed another or serve as random fragments. Each builder keeps its own set of texts already seen,
 * so its list has no duplicates and keeps the order of first appearance.
 */
#include "text_gen.h"

#include <cstdio>
#include <set>
#include <stdexcept>

// Decodes UTF-8: the lead byte gives the length n and the top bits, and each further byte adds six
// bits. A stray continuation byte or a lead byte from 0xF8 up throws.
std::u16string U(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    std::size_t n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
    else throw std::invalid_argument("bad UTF-8 in test literal");
    // Must come before the loop below, which reads up to s[i + n - 1].
    if (i + n > s.size()) throw std::invalid_argument("truncated UTF-8 in test literal");
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, whose upper ten
    // bits give 0xD83D and lower ten 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Encodes as UTF-8, but writes CR, LF and unpaired surrogates as visible escapes, since a lone
// surrogate has no valid UTF-8 form.
std::string Printable(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // The low half is used up here; otherwise the next round would print it again as unpaired.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
      out += buf;
      continue;
    }
    if (cp == '\r') { out += "\\r"; continue; }
    if (cp == '\n') { out += "\\n"; continue; }
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) { out.push_back(static_cast<char>(0xC0 | (cp >> 6))); out.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
    else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

// RandomText's choice of fragments and single units, appended to out.
template <typename Fragment>
void AppendRandom(std::mt19937& rng, const std::vector<Fragment>& fragments, std::size_t maxPieces,
                  std::u16string& out) {
  // The last two units are the halves of one surrogate pair, drawn separately, so texts can hold
  // unpaired surrogates as well as whole pairs.
  static const char16_t singles[] = {u'a', u'Z', u' ', u'<', u'>', u'[', u']', u'&', u';', u'=',
                                     u'"', u'\'', u'/', u'\r', u'\n', 0x00FC, 0x65E5, 0xD83D, 0xDE00};
  std::uniform_int_distribution<std::size_t> count(0, maxPieces);
  // With no fragments, size() - 1 would wrap around to a huge bound; the loop then draws single
  // units only.
  std::uniform_int_distribution<std::size_t> pick(0, fragments.empty() ? 0 : fragments.size() - 1);
  std::uniform_int_distribution<int> coin(0, 5);
  std::uniform_int_distribution<std::size_t> single(0, sizeof singles / sizeof singles[0] - 1);
  for (std::size_t n = count(rng); n > 0; --n) {
    // One piece in six on average is a single unit when there are fragments.
    if (fragments.empty() || coin(rng) == 0) out.push_back(singles[single(rng)]);
    else out += fragments[pick(rng)];
  }
}

}  // namespace

std::u16string RandomText(std::mt19937& rng, const std::vector<std::u16string>& fragments,
                          std::size_t maxPieces) {
  std::u16string out;
  AppendRandom(rng, fragments, maxPieces, out);
  return out;
}

void AppendRandomText(std::mt19937& rng, const std::vector<std::u16string_view>& fragments, std::size_t maxPieces,
                      std::u16string& out) {
  AppendRandom(rng, fragments, maxPieces, out);
}

TextTable::TextTable(const std::vector<std::u16string>& texts) {
  std::size_t total = 0;
  for (const std::u16string& text : texts) total += text.size();
  // The views point into units_, so they are made only after the last append; an append that
  // reallocated would leave earlier ones dangling.
  units_.reserve(total);
  for (const std::u16string& text : texts) units_ += text;
  views_.reserve(texts.size());
  std::size_t at = 0;
  for (const std::u16string& text : texts) {
    views_.emplace_back(units_.data() + at, text.size());
    at += text.size();
  }
}

namespace {

// Appends the text unless it is already there.
void AddOnce(std::vector<std::u16string>& out, std::set<std::u16string>& seen, std::u16string text) {
  // insert copies the text, so it is still intact to be moved into out.
  if (seen.insert(text).second) out.push_back(std::move(text));
}

}  // namespace

// The whole form counts as its own longest prefix: "<b>" gives "<", "<b" and "<b>".
std::vector<std::u16string> PrefixesOf(const std::vector<std::u16string>& forms) {
  std::vector<std::u16string> out;
  std::set<std::u16string> seen;
  for (const std::u16string& form : forms) {
    for (std::size_t n = 1; n <= form.size(); ++n) AddOnce(out, seen, form.substr(0, n));
  }
  return out;
}

std::vector<std::u16string> CutsOf(const std::vector<std::u16string>& forms, const std::vector<std::u16string>& tags) {
  std::vector<std::u16string> out;
  std::set<std::u16string> seen;
  for (const std::u16string& tag : tags) {
    for (const std::u16string& form : forms) {
      // Only inner positions are cut: "<b>" with the tag "<i>" gives "<<i>b>" and "<b<i>>". A form
      // of one unit gives nothing.
      for (std::size_t at = 1; at < form.size(); ++at) AddOnce(out, seen, form.substr(0, at) + tag + form.substr(at));
    }
  }
  return out;
}

std::vector<std::u16string> FormPieces(const std::vector<std::u16string>& forms, const std::vector<std::u16string>& tags) {
  std::vector<std::u16string> out;
  std::set<std::u16string> seen;
  // Both lists are temporaries that live until their loop ends, so their elements can be moved
  // from.
  for (std::u16string& piece : PrefixesOf(forms)) AddOnce(out, seen, std::move(piece));
  for (std::u16string& piece : CutsOf(forms, tags)) AddOnce(out, seen, std::move(piece));
  return out;
}

std::vector<std::u16string> ChainsOf(const std::vector<std::u16string>& forms, std::size_t links) {
  std::vector<std::u16string> out;
  std::set<std::u16string> seen;
  for (const std::u16string& form : forms) {
    if (form.size() < 2) continue;  // no tail to chain
    std::u16string chain = form;
    // Each link repeats the form without its first unit: "&amp;" with two links is
    // "&amp;amp;amp;", where decoding the first entity yields an "&" that forms the entity again
    // with what follows.
    for (std::size_t i = 0; i < links; ++i) chain += form.substr(1);
    AddOnce(out, seen, std::move(chain));
  }
  return out;
}

std::vector<std::u16string> TwiceCutsOf(const std::vector<std::u16string>& texts,
                                        const std::vector<std::u16string>& tags) {
  std::vector<std::u16string> out;
  std::set<std::u16string> seen;
  for (const std::u16string& tag : tags) {
    for (const std::u16string& text : texts) {
      for (std::size_t first = 1; first < text.size(); ++first) {
        // Starting after first keeps the two cuts apart, with at least one unit between them. A
        // text of n units gives (n-1)(n-2)/2 combinations per tag, so long texts multiply quickly;
        // under three units there are none.
        for (std::size_t second = first + 1; second < text.size(); ++second) {
          AddOnce(out, seen,
                  text.substr(0, first) + tag + text.substr(first, second - first) + tag + text.substr(second));
        }
      }
    }
  }
  return out;
}

// A form already ending in closer stays as it is; another is closed both without and with a value:
// "[url=" with "]" gives "[url=]" and "[url=v]".
std::vector<std::u16string> ClosedForms(const std::vector<std::u16string>& forms, char16_t closer) {
  std::vector<std::u16string> out;
  std::set<std::u16string> seen;
  for (const std::u16string& form : forms) {
    if (!form.empty() && form.back() == closer) {
      AddOnce(out, seen, form);
      continue;
    }
    AddOnce(out, seen, form + closer);
    AddOnce(out, seen, form + u'v' + closer);
  }
  return out;
}
