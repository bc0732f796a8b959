// velsum-run: runs one message through velsum.dll in the host of our own and prints what the
// next module of the protocol chain received.
//
//   velsum-run [options] TEXT
//   velsum-run [options] --file PATH      (--file - reads standard input)
//
// Options, in any order: --recv | --send | --sendw, --layout utf8|pair|ansi, --codepage N,
// --set Name=Value (FilterIn, FilterOut, BBCodes, HTML: 0 or 1; ApplyTo: 0 to 3), --otr 0|1,
// --hex, --help, --version; an option's value is the next argument or follows "=" (--otr=1);
// "--" makes the next argument the message even when it begins with "-".
// A message from a file or from standard input is its bytes as UTF-8, unchanged (a final line
// end included), of any size; scripts/run.sh always hands the message over that way, so that the
// Windows command-line limit never applies. The text is printed as UTF-8 (for a Unicode pair,
// its UTF-16 part) exactly as delivered, with a line end after it only when it does not already
// end with one; --hex prints every byte instead. --version prints the version of the velsum.dll
// that it loads.
//
// The code page must be one that the system has (or 0, the system's ANSI code page). Characters
// of the message that an ANSI text in the layout's code page cannot hold are replaced there, as
// the platform's conversion replaces them, and one warning line on stderr says how many.
//
// A bad command line gets one line on stderr that names what was wrong, and exit 2; scripts/run.sh
// checks the same rules with the same words before it builds anything, but for the code page,
// which only the system can tell. Exit 1: the plugin did not load or the chain was not called
// once.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "messages.h"

using testhost::Host;

namespace {

const char kUsage[] =
    "usage: velsum-run [options] TEXT\n"
    "       velsum-run [options] --file PATH     (--file - reads standard input)\n"
    "options: --recv|--send|--sendw  --layout utf8|pair|ansi  --codepage N (0 to 65535)\n"
    "         --set Name=Value (FilterIn, FilterOut, BBCodes, HTML: 0 or 1; ApplyTo: 0 to 3)\n"
    "         --otr 0|1  --hex  --help  --version  -- (the next argument is the message)\n"
    "         a value follows its option as the next argument or after \"=\": --otr=1\n";

struct BadCommandLine {
  std::string what;
};

[[noreturn]] void Bad(std::string what) { throw BadCommandLine{std::move(what)}; }

// A decimal number from 0 to max; anything else (a sign, a blank, hex, an empty text) is a bad
// command line that names `what`.
unsigned long Number(const std::string& what, const std::string& text, unsigned long max, const char* range) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    Bad(what + ": '" + text + "' is not a number");
  const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
  const std::string digits = text.substr(first);
  if (digits.size() > 9 || std::strtoul(digits.c_str(), nullptr, 10) > max)
    Bad(what + ": " + (digits.empty() ? "0" : digits) + " is out of range (" + range + ")");
  return std::strtoul(digits.c_str(), nullptr, 10);
}

// The plugin's settings that a command line may set, with their largest value.
struct SettingRange {
  const char* name;
  unsigned long max;
  const char* range;
};
const SettingRange kSettings[] = {
    {"FilterIn", 1, "0 or 1"}, {"FilterOut", 1, "0 or 1"}, {"BBCodes", 1, "0 or 1"},
    {"HTML", 1, "0 or 1"},     {"ApplyTo", 3, "0 to 3"},
};

// The whole of a file, or of standard input for "-", as bytes.
std::string ReadMessage(const std::u16string& path) {
  const bool standardInput = path == u"-";
  std::FILE* f = standardInput ? stdin : _wfopen(reinterpret_cast<const wchar_t*>(path.c_str()), L"rb");
  if (!f) Bad("cannot read '" + testhost::Utf8(path) + "'");
  if (standardInput) _setmode(_fileno(stdin), _O_BINARY);
  std::string bytes;
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  if (!standardInput) std::fclose(f);
  if (failed) Bad("cannot read '" + testhost::Utf8(path) + "'");
  // The host hands the filter a NUL-terminated text, so a NUL would silently cut the message.
  if (bytes.find('\0') != std::string::npos)
    Bad("the message holds a NUL byte (is it UTF-16? give UTF-8)");
  return bytes;
}

// An argument that begins with "-" but is no option: an option's form (--word, -x) gets a pointer
// at the usage; anything else is more likely a message, which goes after --.
[[noreturn]] void Unknown(const std::string& a) {
  const bool optionForm =
      (a.size() == 2 && std::isalpha(static_cast<unsigned char>(a[1]))) ||
      (a.size() > 2 && a[1] == '-' && std::isalnum(static_cast<unsigned char>(a[2])) &&
       std::all_of(a.begin() + 2, std::find(a.begin(), a.end(), '='),
                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }));
  if (optionForm) Bad("unknown option '" + a + "' (--help lists the options)");
  Bad("unknown option '" + a + "' (a message that begins with - goes after --; --help lists the options)");
}

// A code page that the system has; 0 is the system's ANSI code page, which a host without a
// language pack gives.
unsigned CodePage(const std::string& text) {
  const unsigned codePage = static_cast<unsigned>(Number("--codepage", text, 65535, "0 to 65535"));
  if (codePage != CP_ACP && !IsValidCodePage(codePage))
    Bad("--codepage: this system has no code page " + std::to_string(codePage));
  return codePage;
}

// Whether the text comes back from the code page as it was.
bool RoundTrips(unsigned codePage, const std::u16string& text) {
  const std::optional<std::string> bytes = testhost::Encode(codePage, text);
  if (!bytes) return false;
  const std::optional<std::u16string> back = testhost::Decode(codePage, bytes->c_str());
  return back && *back == text;
}

// How many characters of the text the code page cannot hold: those its conversion replaces, with
// its default character or a look-alike. A surrogate pair is one character.
std::size_t CharactersReplaced(unsigned codePage, const std::u16string& text) {
  if (RoundTrips(codePage, text)) return 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    const bool pair = IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]);
    const std::size_t units = pair ? 2 : 1;
    if (!RoundTrips(codePage, text.substr(i, units))) ++count;
    i += units;
  }
  return count;
}

struct Options {
  std::string direction = "recv", layout = "utf8";
  unsigned codePage = 1252;
  bool hex = false;
  int otr = -1;
  std::vector<std::pair<std::string, DWORD>> settings;
  std::u16string text;
  std::u16string file;
  bool haveText = false, haveFile = false;
};

Options Parse(int argc, wchar_t** argv) {
  Options o;
  auto message = [&](const std::string& shown) {
    if (o.haveText || o.haveFile) Bad("more than one message (the second: " + shown + ")");
  };
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::u16string arg(reinterpret_cast<const char16_t*>(argv[i]));
    const std::string whole = testhost::Utf8(arg);
    if (optionsEnd || whole.empty() || whole[0] != '-') {
      message("'" + whole + "'");
      o.text = arg;
      o.haveText = true;
      continue;
    }
    // --name=VALUE is --name VALUE.
    const std::size_t equals = arg.rfind(u"--", 0) == 0 ? arg.find(u'=') : std::u16string::npos;
    const bool inlineValue = equals != std::u16string::npos;
    const std::string a = inlineValue ? testhost::Utf8(arg.substr(0, equals)) : whole;
    auto value = [&]() -> std::u16string {
      if (inlineValue) return arg.substr(equals + 1);
      if (i + 1 >= argc) Bad(a + " needs a value");
      return reinterpret_cast<const char16_t*>(argv[++i]);
    };
    const bool flag = a == "--recv" || a == "--send" || a == "--sendw" || a == "--hex" || a == "--help" ||
                      a == "--version";
    if (flag && inlineValue) Bad(a + " takes no value");
    if (a == "--") optionsEnd = true;
    else if (a == "--recv" || a == "--send" || a == "--sendw") o.direction = a.substr(2);
    else if (a == "--hex") o.hex = true;
    else if (a == "--layout") {
      o.layout = testhost::Utf8(value());
      if (o.layout != "utf8" && o.layout != "pair" && o.layout != "ansi")
        Bad("unknown layout '" + o.layout + "' (utf8, pair or ansi)");
    } else if (a == "--codepage") {
      o.codePage = CodePage(testhost::Utf8(value()));
    } else if (a == "--otr") {
      o.otr = static_cast<int>(Number("--otr", testhost::Utf8(value()), 1, "0 or 1"));
    } else if (a == "--set") {
      const std::string s = testhost::Utf8(value());
      const std::size_t eq = s.find('=');
      if (eq == std::string::npos) Bad("--set needs Name=Value, not '" + s + "'");
      const std::string name = s.substr(0, eq);
      const SettingRange* found = nullptr;
      for (const SettingRange& r : kSettings)
        if (name == r.name) found = &r;
      if (!found) Bad("unknown setting '" + name + "' (FilterIn, FilterOut, BBCodes, HTML or ApplyTo)");
      o.settings.emplace_back(name, static_cast<DWORD>(Number(name, s.substr(eq + 1), found->max, found->range)));
    } else if (a == "--file") {
      const std::u16string path = value();
      message("--file " + testhost::Utf8(path));
      o.file = path;
      o.haveFile = true;
    } else {
      Unknown(whole);
    }
  }
  if (!o.haveText && !o.haveFile) Bad("no message (give TEXT or --file PATH; --help shows the usage)");
  return o;
}

// The version of the velsum.dll that velsum-run loads, from its plugin-info record.
int PrintVersion() {
  Host& host = Host::Get();
  if (!host.LoadPlugin()) {
    std::fputs("velsum-run: cannot load velsum.dll\n", stderr);
    return 1;
  }
  const DWORD v = host.pluginInfoEx(0x00080000)->version;
  std::printf("velsum %lu.%lu.%lu.%lu\n", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  host.UnloadPlugin();
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--") break;
    if (a == L"--help" || a == L"-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == L"--version") return PrintVersion();
  }
  Options o;
  std::u16string text;
  try {
    o = Parse(argc, argv);
    text = o.haveFile ? testhost::Wide(ReadMessage(o.file)) : o.text;
  } catch (const BadCommandLine& e) {
    std::fprintf(stderr, "velsum-run: %s\n", e.what.c_str());
    return 2;
  }

  Host& host = Host::Get();
  host.codePage = o.codePage;
  for (const auto& [name, value] : o.settings) host.SetPluginSetting(name, value);
  HANDLE contact = host.AddContact(false);
  host.SetPluginSetting("FilterOrderFix", 2);
  if (o.otr >= 0) host.SetSetting(contact, "OTR", "Encrypted", kValueByte, static_cast<DWORD>(o.otr));
  if (!host.LoadPlugin()) {
    std::fputs("velsum-run: cannot load velsum.dll\n", stderr);
    return 1;
  }

  const bool receive = o.direction == "recv";
  // Plain ANSI is read by the receive filter in the system code page, by the send filters in the
  // language pack's.
  const unsigned ansiCodePage = receive ? CP_ACP : host.codePage;
  // The code page of the ANSI text that the message is handed over in, if any.
  const unsigned handedCodePage = o.layout == "pair" ? host.codePage : ansiCodePage;
  if (o.layout != "utf8") {
    if (const std::size_t replaced = CharactersReplaced(handedCodePage, text)) {
      const unsigned shown = handedCodePage == CP_ACP ? GetACP() : handedCodePage;
      std::fprintf(stderr,
                   "velsum-run: warning: code page %u cannot hold %lu character%s of the message, which %s "
                   "replaced%s\n",
                   shown, static_cast<unsigned long>(replaced), replaced == 1 ? "" : "s",
                   replaced == 1 ? "was" : "were", o.layout == "pair" ? " in its ANSI part" : "");
    }
  }
  const DWORD flags = o.layout == "utf8" ? kFlagUtf8 : o.layout == "pair" ? kFlagUnicodePair : 0;
  const std::string bytes = o.layout == "utf8"   ? testhost::Utf8Message(text)
                            : o.layout == "pair" ? testhost::PairMessage(text, host.codePage)
                                                 : testhost::AnsiMessage(text, ansiCodePage);
  const testhost::Service service = receive                 ? testhost::Service::Recv
                                    : o.direction == "send" ? testhost::Service::Send
                                                            : testhost::Service::SendW;
  const testhost::Delivery d = testhost::Deliver(service, contact, flags, bytes);
  host.UnloadPlugin();
  if (d.chainCalls != 1) {
    std::fputs("velsum-run: the chain was not called exactly once\n", stderr);
    return 1;
  }

  _setmode(_fileno(stdout), _O_BINARY);
  if (o.hex) {
    for (std::size_t i = 0; i < d.call.bytes.size(); ++i)
      std::printf("%02X%s", static_cast<unsigned char>(d.call.bytes[i]), i + 1 < d.call.bytes.size() ? " " : "\n");
  } else {
    // UTF-8 as the chain got it; the other layouts decoded and printed as UTF-8.
    const std::string out = (d.flagsAfter & kFlagUtf8)
                                ? std::string(d.call.bytes.c_str())
                                : testhost::Utf8(testhost::DecodeLayout(d.call.bytes, d.flagsAfter, ansiCodePage));
    std::fwrite(out.data(), 1, out.size(), stdout);
    // The delivered text as it is: a line end of its own only when it lacks a last one.
    if (out.empty() || out.back() != '\n') std::fputs("\n", stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
