// The compiled dialog resource of the options page, read back from velsum.dll as the dialog
// manager reads it (an extended template, DLGTEMPLATEEX): the page's frame and every control's
// id, class, text, style, position and size, in resource order.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "plugin_fixture.h"

namespace testhost {
namespace {

struct Control {
  DWORD id;
  std::string windowClass;
  std::string text;
  DWORD style;
  short x, y, cx, cy;
};

constexpr DWORD kNoId = 0xFFFFFFFF;  // -1: a control the page never addresses
constexpr DWORD kCheckBox = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kGroupBox = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;

class DialogTemplateTest : public PluginTest {};

TEST_F(DialogTemplateTest, ResourceMatchesThePageLayout) {
  Start();
  Host& host = Host::Get();
  host.NotifyEvent(kEvtOptionsInitialise, 0, 0);
  ASSERT_TRUE(host.lastOptionsPage);
  const OptionsPage& page = *host.lastOptionsPage;
  // The template the host is told to use, in the module the host is told to take it from.
  HRSRC resource = FindResourceA(page.instance, page.dialogTemplate, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
  ASSERT_NE(resource, nullptr) << "no dialog resource " << reinterpret_cast<std::uintptr_t>(page.dialogTemplate);
  EXPECT_EQ(page.dialogTemplate, MAKEINTRESOURCEA(109));
  HGLOBAL loaded = LoadResource(page.instance, resource);
  ASSERT_NE(loaded, nullptr);
  TemplateReader in{static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(page.instance, resource)};

  // The frame: an extended template, a child dialog with the control-parent extended style.
  EXPECT_EQ(in.Read<WORD>(), 1) << "template version";
  EXPECT_EQ(in.Read<WORD>(), 0xFFFF) << "extended template signature";
  EXPECT_EQ(in.Read<DWORD>(), 0u) << "help id";
  EXPECT_EQ(in.Read<DWORD>(), 0x10000u) << "extended style";
  EXPECT_EQ(in.Read<DWORD>(), 0x40000848u) << "style";
  const WORD count = in.Read<WORD>();
  const short x = in.Read<short>(), y = in.Read<short>(), cx = in.Read<short>(), cy = in.Read<short>();
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(cx, 246);
  EXPECT_EQ(cy, 219);
  EXPECT_EQ(in.NameOrOrdinal(), "") << "menu";
  EXPECT_EQ(in.NameOrOrdinal(), "") << "window class";
  EXPECT_EQ(in.Text(), "") << "caption";
  // DS_SETFONT (in the style above): point size, weight, italic, character set, typeface.
  EXPECT_EQ(in.Read<WORD>(), 8) << "point size";
  const WORD weight = in.Read<WORD>();
  EXPECT_TRUE(weight == FW_DONTCARE || weight == FW_NORMAL) << weight;
  EXPECT_EQ(in.Read<BYTE>(), 0) << "italic";
  in.Read<BYTE>();  // character set: the dialog manager's choice
  EXPECT_EQ(in.Text(), "MS Sans Serif");
  ASSERT_TRUE(in.ok);

  const std::vector<Control> expected = {
      {1001, "Button", "Replace HTML with BBCodes", kCheckBox, 62, 118, 161, 10},
      {kNoId, "Button", "Incoming Messages", kGroupBox, 36, 85, 192, 54},
      {1002, "Button", "Replace BBCodes with HTML", kCheckBox, 62, 179, 161, 10},
      {kNoId, "Button", "Outgoing Messages", kGroupBox, 36, 145, 192, 54},
      {kNoId, "Button", "Apply To", kGroupBox, 36, 27, 192, 53},
      {1003, "Button", "Encode HTML", kCheckBox, 53, 161, 161, 10},
      {1004, "Button", "All contacts", kCheckBox, 53, 42, 161, 10},
      {1005, "Button", "OTR encrypted sessions", kCheckBox, 53, 56, 161, 10},
      {1006, "Button", "Remove HTML", kCheckBox, 53, 101, 161, 10},
  };
  ASSERT_EQ(count, expected.size());
  for (const Control& want : expected) {
    SCOPED_TRACE(want.text);
    in.AlignToDword();
    EXPECT_EQ(in.Read<DWORD>(), 0u) << "help id";
    EXPECT_EQ(in.Read<DWORD>(), 0u) << "extended style";
    EXPECT_EQ(in.Read<DWORD>(), want.style) << std::hex << "style";
    const short cx0 = in.Read<short>(), cy0 = in.Read<short>(), cw = in.Read<short>(), ch = in.Read<short>();
    EXPECT_EQ(cx0, want.x);
    EXPECT_EQ(cy0, want.y);
    EXPECT_EQ(cw, want.cx);
    EXPECT_EQ(ch, want.cy);
    EXPECT_EQ(in.Read<DWORD>(), want.id);
    // The button class by name or by its predefined ordinal 0x0080: the dialog manager treats
    // both alike.
    std::string windowClass = in.NameOrOrdinal();
    if (windowClass == "#128") windowClass = "Button";
    for (char& c : windowClass) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(windowClass, "button");
    EXPECT_EQ(in.NameOrOrdinal(), want.text);
    const WORD extra = in.Read<WORD>();
    EXPECT_EQ(extra, 0) << "creation data";
    in.pos += extra;
    ASSERT_TRUE(in.ok) << "template ends early";
  }
  in.AlignToDword();
  EXPECT_LE(in.pos, in.size);
}

}  // namespace
}  // namespace testhost
