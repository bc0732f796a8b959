// The compiled dialog resources of the options page's two tabs, read back from velsum.dll as the
// dialog manager reads them (extended templates, DLGTEMPLATEEX): each page's frame and every
// control's id, class, text, style, position and size, in resource order.
#include <windows.h>

#include <commctrl.h>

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

class DialogTemplateTest : public PluginTest {
 protected:
  // The record the plugin added for the page with this dialog template.
  const OptionsPage* PageWithTemplate(int id) {
    Host& host = Host::Get();
    host.optionsPages.clear();
    host.NotifyEvent(kEvtOptionsInitialise, 0, 0);
    for (const OptionsPage& page : host.optionsPages)
      if (page.dialogTemplate == MAKEINTRESOURCEA(id)) return &page;
    return nullptr;
  }

  // Reads the template the host is told to use, in the module the host is told to take it from,
  // and compares it with the expected frame size and controls: an extended template, a child
  // dialog with the control-parent extended style, 8-point "MS Sans Serif".
  void ExpectTemplate(const OptionsPage& page, short width, short height, const std::vector<Control>& expected) {
    HRSRC resource = FindResourceA(page.instance, page.dialogTemplate, MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    ASSERT_NE(resource, nullptr) << "no dialog resource " << reinterpret_cast<std::uintptr_t>(page.dialogTemplate);
    HGLOBAL loaded = LoadResource(page.instance, resource);
    ASSERT_NE(loaded, nullptr);
    TemplateReader in{static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(page.instance, resource)};

    EXPECT_EQ(in.Read<WORD>(), 1) << "template version";
    EXPECT_EQ(in.Read<WORD>(), 0xFFFF) << "extended template signature";
    EXPECT_EQ(in.Read<DWORD>(), 0u) << "help id";
    EXPECT_EQ(in.Read<DWORD>(), 0x10000u) << "extended style";
    EXPECT_EQ(in.Read<DWORD>(), 0x40000848u) << "style";
    const WORD count = in.Read<WORD>();
    const short x = in.Read<short>(), y = in.Read<short>(), cx = in.Read<short>(), cy = in.Read<short>();
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(cx, width);
    EXPECT_EQ(cy, height);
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
      // A class by name or by its predefined ordinal (0x0080 button, 0x0082 static): the dialog
      // manager treats both alike.
      std::string windowClass = in.NameOrOrdinal();
      if (windowClass == "#128") windowClass = "Button";
      if (windowClass == "#130") windowClass = "Static";
      for (char& c : windowClass) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string wantClass = want.windowClass;
      for (char& c : wantClass) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(windowClass, wantClass);
      EXPECT_EQ(in.NameOrOrdinal(), want.text);
      const WORD extra = in.Read<WORD>();
      EXPECT_EQ(extra, 0) << "creation data";
      in.pos += extra;
      ASSERT_TRUE(in.ok) << "template ends early";
    }
    EXPECT_LE(in.pos, in.size);
  }
};

TEST_F(DialogTemplateTest, ResourceMatchesThePageLayout) {
  Start();
  const OptionsPage* page = PageWithTemplate(109);
  ASSERT_NE(page, nullptr) << "no page with dialog 109";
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
  ExpectTemplate(*page, 246, 219, expected);
}

// The accounts tab: the size, font and style of the first tab (within the 314 x 240 units that
// fit the host's dialog), a frame with the list of accounts, the line shown instead of the list
// when the host lists none, and the marks, hidden, which the page appends to names: the disabled
// one and the two reasons for leaving an account alone by default.
TEST_F(DialogTemplateTest, AccountsResourceMatchesItsLayout) {
  Start();
  const OptionsPage* page = PageWithTemplate(110);
  ASSERT_NE(page, nullptr) << "no page with dialog 110";
  constexpr DWORD kList = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                          LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | LVS_NOSORTHEADER;
  constexpr DWORD kHiddenText = WS_CHILD | SS_LEFT;
  const std::vector<Control> expected = {
      {1010, "Button", "Filter the messages of this account", kGroupBox, 36, 27, 192, 172},
      {1007, "SysListView32", "", kList, 46, 41, 172, 148},
      {1008, "Static", "This version of Miranda IM lists no accounts; velsum filters the messages of every contact.",
       kHiddenText, 36, 31, 192, 24},
      {1009, "Static", "(disabled)", kHiddenText, 46, 190, 172, 8},
      {1011, "Static", "(sends plain text)", kHiddenText, 46, 190, 172, 8},
      {1012, "Static", "(handles its own HTML)", kHiddenText, 46, 190, 172, 8},
  };
  ExpectTemplate(*page, 246, 219, expected);
}

}  // namespace
}  // namespace testhost
