// 16 MiB messages in each direction and layout, flush against a guard page like every other
// text, with all conversions on. The text repeats one piece whose conversion does not depend on
// its neighbours (checked with the literal models on three pieces), so the expected result is
// that piece's result repeated; the literal models themselves are too slow for such texts.
#include "hostile.h"
#include "text_support.h"

namespace hostile {
namespace {

using testhost::Host;

constexpr std::size_t kSize = 16u << 20;

// The message of a layout made from a wide text; ANSI parts in the system code page, which is
// also the language pack's here.
std::string MessageIn(DWORD flags, const std::u16string& wide) {
  if (flags & kFlagUtf8) return testhost::Utf8Message(wide);
  if (flags & kFlagUnicodePair) return testhost::PairMessage(wide, CP_ACP);
  return testhost::AnsiMessage(wide, CP_ACP);
}

// The parts of a result to repeat: the text without its terminator, or both parts of a pair.
struct Parts {
  std::string bytes;
  std::u16string wide;
};
Parts PartsOf(DWORD flags, const std::string& message) {
  if (flags & kFlagUnicodePair) return {testhost::PairAnsiPart(message), testhost::PairWidePart(message)};
  return {std::string(message.c_str()), {}};
}

class SizeTest : public HostileTest {};

TEST_F(SizeTest, SixteenMebibyteMessagesInEachDirectionAndLayout) {
  Host& host = Host::Get();
  const Settings settings{true, true, true, true, 1};
  ASSERT_NO_FATAL_FAILURE(Restart(settings, GetACP()));
  const HANDLE contact = Contact();

  const std::u16string incoming =
      u"<b>bold</b> <i>it</i> <a href=\"h.html\">l<u>n</u>k</a> <font color=red>r</font> &amp;&lt;&gt; \u00fc<p>";
  const std::u16string outgoing = u"[b]x[/b] 1<2 [color=red]r[/color] [url=h.html]l[/url] a>b \u00fc ";
  for (Service service : {Service::Recv, Service::Send}) {
    const std::u16string& piece = service == Service::Recv ? incoming : outgoing;
    for (DWORD flags : {kFlagUtf8, kFlagUnicodePair, DWORD(0)}) {
      SCOPED_TRACE(testing::Message() << ServiceName(service) << ", flags " << flags);
      const std::optional<std::string> one = ReferenceFilter(service, flags, MessageIn(flags, piece), settings, GetACP());
      const std::optional<std::string> three =
          ReferenceFilter(service, flags, MessageIn(flags, Repeat(piece, 3)), settings, GetACP());
      ASSERT_TRUE(one && three);
      const Parts part = PartsOf(flags, *one);
      const Parts parts3 = PartsOf(flags, *three);
      ASSERT_EQ(parts3.bytes, Repeat(part.bytes, 3));
      ASSERT_EQ(parts3.wide, Repeat(part.wide, 3));

      const std::size_t pieceBytes = MessageIn(flags, piece).size() - ((flags & kFlagUnicodePair) ? 3 : 1);
      const std::size_t times = kSize / pieceBytes + 1;
      std::string expected;
      {
        const Parts all{Repeat(part.bytes, times), Repeat(part.wide, times)};
        expected = (flags & kFlagUnicodePair) ? testhost::PairMessage(all.bytes, all.wide) : all.bytes + '\0';
      }
      const std::string message = MessageIn(flags, Repeat(piece, times));
      ASSERT_GE(message.size(), kSize);
      ExpectDelivered(Deliver(service, contact, flags, message, Placement::Guarded), message, expected);
      host.ClearLog();
    }
  }
  host.UnloadPlugin();
}

}  // namespace
}  // namespace hostile
