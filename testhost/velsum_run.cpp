// velsum-run: runs one message through velsum.dll in the host of our own and prints what the
// next module of the protocol chain received.
//
//   velsum-run [--recv | --send | --sendw] [--layout utf8|pair|ansi] [--codepage N]
//              [--set Name=Value]... [--otr 0|1] [--hex] TEXT
//
// The settings are those of the "velsum" module (FilterIn, FilterOut, BBCodes, HTML, ApplyTo);
// --otr sets the contact's "OTR" "Encrypted" byte; --codepage the language pack's code page.
// The text is printed as UTF-8 (for a Unicode pair, its UTF-16 part); --hex prints every byte.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "messages.h"

using testhost::Host;

namespace {

int Usage() {
  std::fputs(
      "usage: velsum-run [--recv|--send|--sendw] [--layout utf8|pair|ansi] [--codepage N]\n"
      "                  [--set Name=Value]... [--otr 0|1] [--hex] TEXT\n",
      stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::string direction = "recv", layout = "utf8";
  bool hex = false;
  int otr = -1;
  std::u16string text;
  bool haveText = false;
  Host& host = Host::Get();
  for (int i = 1; i < argc; ++i) {
    std::u16string arg(reinterpret_cast<const char16_t*>(argv[i]));
    std::string a = testhost::Utf8(arg);
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) { std::exit(Usage()); }
      return testhost::Utf8(reinterpret_cast<const char16_t*>(argv[++i]));
    };
    if (a == "--recv" || a == "--send" || a == "--sendw") direction = a.substr(2);
    else if (a == "--layout") layout = next();
    else if (a == "--codepage") host.codePage = static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10));
    else if (a == "--hex") hex = true;
    else if (a == "--otr") otr = std::atoi(next().c_str());
    else if (a == "--set") {
      std::string s = next();
      std::size_t eq = s.find('=');
      if (eq == std::string::npos) return Usage();
      host.SetPluginSetting(s.substr(0, eq), static_cast<DWORD>(std::strtoul(s.c_str() + eq + 1, nullptr, 0)));
    } else if (!haveText) {
      text = arg;
      haveText = true;
    } else {
      return Usage();
    }
  }
  if (!haveText || (layout != "utf8" && layout != "pair" && layout != "ansi")) return Usage();

  HANDLE contact = host.AddContact(false);
  host.SetPluginSetting("FilterOrderFix", 2);
  if (otr >= 0) host.SetSetting(contact, "OTR", "Encrypted", kValueByte, static_cast<DWORD>(otr));
  if (!host.LoadPlugin()) {
    std::fputs("velsum-run: cannot load velsum.dll\n", stderr);
    return 1;
  }

  const bool receive = direction == "recv";
  // Plain ANSI is read by the receive filter in the system code page, by the send filters in the
  // language pack's.
  const unsigned ansiCodePage = receive ? CP_ACP : host.codePage;
  DWORD flags = layout == "utf8" ? kFlagUtf8 : layout == "pair" ? kFlagUnicodePair : 0;
  std::string bytes = layout == "utf8"   ? testhost::Utf8Message(text)
                      : layout == "pair" ? testhost::PairMessage(text, host.codePage)
                                         : testhost::AnsiMessage(text, ansiCodePage);
  const testhost::Service service = receive               ? testhost::Service::Recv
                                    : direction == "send" ? testhost::Service::Send
                                                          : testhost::Service::SendW;
  const testhost::Delivery d = testhost::Deliver(service, contact, flags, bytes);
  host.UnloadPlugin();
  if (d.chainCalls != 1) {
    std::fputs("velsum-run: the chain was not called exactly once\n", stderr);
    return 1;
  }

  _setmode(_fileno(stdout), _O_BINARY);
  if (hex) {
    for (std::size_t i = 0; i < d.call.bytes.size(); ++i)
      std::printf("%02X%s", static_cast<unsigned char>(d.call.bytes[i]), i + 1 < d.call.bytes.size() ? " " : "\n");
  } else {
    std::string out = testhost::Utf8(testhost::DecodeLayout(d.call.bytes, d.flagsAfter, ansiCodePage));
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fputs("\n", stdout);
  }
  return 0;
}
