// The compiled dialog resources of the options page's two tabs, read back from velsum.dll as the
// dialog manager reads them (extended templates, DLGTEMPLATEEX): each page's frame and every
// control's id, class, text, style, position and size, in resource order; and their layout, as the
// host's own pages have it: the content from the top, equal margins, each group's content at the
// same distance from its sides and its bottom.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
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
    std::vector<Control> read;
    ReadTemplate(page, width, height, expected.size(), read);
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Control &want = expected[i], &got = read[i];
      SCOPED_TRACE(want.text);
      EXPECT_EQ(got.style, want.style) << std::hex << "style";
      EXPECT_EQ(got.x, want.x);
      EXPECT_EQ(got.y, want.y);
      EXPECT_EQ(got.cx, want.cx);
      EXPECT_EQ(got.cy, want.cy);
      EXPECT_EQ(got.id, want.id);
      EXPECT_EQ(Lower(got.windowClass), Lower(want.windowClass));
      EXPECT_EQ(got.text, want.text);
    }
  }

  static std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  // The template's controls, in resource order, after checking its frame.
  void ReadTemplate(const OptionsPage& page, short width, short height, std::size_t expectedCount,
                    std::vector<Control>& controls) {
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

    ASSERT_EQ(count, expectedCount);
    for (WORD i = 0; i < count; ++i) {
      in.AlignToDword();
      EXPECT_EQ(in.Read<DWORD>(), 0u) << "help id";
      EXPECT_EQ(in.Read<DWORD>(), 0u) << "extended style";
      Control c;
      c.style = in.Read<DWORD>();
      c.x = in.Read<short>();
      c.y = in.Read<short>();
      c.cx = in.Read<short>();
      c.cy = in.Read<short>();
      c.id = in.Read<DWORD>();
      // A class by name or by its predefined ordinal (0x0080 button, 0x0082 static): the dialog
      // manager treats both alike.
      c.windowClass = in.NameOrOrdinal();
      if (c.windowClass == "#128") c.windowClass = "Button";
      if (c.windowClass == "#130") c.windowClass = "Static";
      c.text = in.NameOrOrdinal();
      const WORD extra = in.Read<WORD>();
      EXPECT_EQ(extra, 0) << "creation data";
      in.pos += extra;
      ASSERT_TRUE(in.ok) << "template ends early";
      controls.push_back(c);
    }
    EXPECT_LE(in.pos, in.size);
  }

  // The layout of a page of this width: its groups side by side with the page's edges, as far
  // from the left, the right and the top edge, one below the other at equal gaps; in each group,
  // the visible controls as far from its left side as from its right side and its bottom, the
  // same in every group, and no control outside a group. Returns the page's margin.
  static int ExpectLaidOut(const std::vector<Control>& controls, int pageWidth) {
    std::vector<Control> groups, content;
    for (const Control& c : controls) {
      if (c.style == kGroupBox) groups.push_back(c);
      else if (c.style & WS_VISIBLE) content.push_back(c);
    }
    if (groups.empty()) {
      ADD_FAILURE() << "no group";
      return 0;
    }
    std::sort(groups.begin(), groups.end(), [](const Control& a, const Control& b) { return a.y < b.y; });
    const int margin = groups[0].x;
    EXPECT_GT(margin, 0);
    EXPECT_EQ(groups[0].y, margin) << "the content from the top";
    int gap = -1, inset = -1;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      const Control& g = groups[i];
      SCOPED_TRACE(g.text);
      EXPECT_EQ(g.x, margin) << "left margin";
      EXPECT_EQ(pageWidth - (g.x + g.cx), margin) << "right margin";
      if (i > 0) {
        const int thisGap = g.y - (groups[i - 1].y + groups[i - 1].cy);
        if (gap < 0) gap = thisGap;
        EXPECT_EQ(thisGap, gap) << "gap above";
        EXPECT_GT(thisGap, 0);
      }
      int left = 1 << 30, right = 1 << 30, bottom = 1 << 30;
      bool any = false;
      for (const Control& c : content) {
        if (c.y < g.y || c.y + c.cy > g.y + g.cy) continue;
        any = true;
        EXPECT_GE(c.x, g.x);
        EXPECT_LE(c.x + c.cx, g.x + g.cx);
        left = std::min(left, c.x - g.x);
        right = std::min(right, g.x + g.cx - (c.x + c.cx));
        bottom = std::min(bottom, g.y + g.cy - (c.y + c.cy));
      }
      EXPECT_TRUE(any) << "an empty group";
      if (inset < 0) inset = left;
      EXPECT_EQ(left, inset) << "inset from the left side";
      EXPECT_EQ(right, inset) << "inset from the right side";
      EXPECT_EQ(bottom, inset) << "inset from the bottom";
    }
    for (const Control& c : content) {
      const bool inGroup = std::any_of(groups.begin(), groups.end(), [&](const Control& g) {
        return c.x >= g.x && c.x + c.cx <= g.x + g.cx && c.y >= g.y && c.y + c.cy <= g.y + g.cy;
      });
      EXPECT_TRUE(inGroup) << c.text << " lies outside every group";
    }
    return margin;
  }

  std::vector<Control> Controls(int dialog, std::size_t count) {
    std::vector<Control> controls;
    const OptionsPage* page = PageWithTemplate(dialog);
    if (page) ReadTemplate(*page, 246, 219, count, controls);
    else ADD_FAILURE() << "no page with dialog " << dialog;
    return controls;
  }
};

TEST_F(DialogTemplateTest, ResourceMatchesThePageLayout) {
  Start();
  const OptionsPage* page = PageWithTemplate(109);
  ASSERT_NE(page, nullptr) << "no page with dialog 109";
  const std::vector<Control> expected = {
      {1001, "Button", "Replace HTML with BBCodes", kCheckBox, 29, 93, 200, 10},
      {kNoId, "Button", "Incoming Messages", kGroupBox, 7, 63, 232, 50},
      {1002, "Button", "Replace BBCodes with HTML", kCheckBox, 29, 149, 200, 10},
      {kNoId, "Button", "Outgoing Messages", kGroupBox, 7, 119, 232, 50},
      {kNoId, "Button", "Apply To", kGroupBox, 7, 7, 232, 50},
      {1003, "Button", "Encode HTML", kCheckBox, 17, 134, 212, 10},
      {1004, "Button", "All contacts", kCheckBox, 17, 22, 212, 10},
      {1005, "Button", "OTR encrypted sessions", kCheckBox, 17, 37, 212, 10},
      {1006, "Button", "Remove HTML", kCheckBox, 17, 78, 212, 10},
  };
  ExpectTemplate(*page, 246, 219, expected);
}

// Both tabs as the host's own pages: margins and insets alike, on both tabs the same; the rows of
// a group at equal steps, a dependent row indented beneath the one it depends on; on the Accounts
// tab the group fills the page and the list its group.
TEST_F(DialogTemplateTest, TabsAreLaidOutAsTheHostsPages) {
  Start();
  const std::vector<Control> general = Controls(109, 9), accounts = Controls(110, 6);
  ASSERT_FALSE(HasFatalFailure());
  int generalMargin, accountsMargin;
  {
    SCOPED_TRACE("General");
    generalMargin = ExpectLaidOut(general, 246);
  }
  {
    SCOPED_TRACE("Accounts");
    accountsMargin = ExpectLaidOut(accounts, 246);
  }
  EXPECT_EQ(accountsMargin, generalMargin);

  auto byId = [](const std::vector<Control>& controls, DWORD id) {
    return *std::find_if(controls.begin(), controls.end(), [&](const Control& c) { return c.id == id; });
  };
  // Each dependent box sits one step below its master, indented; the groups' rows keep one step.
  const int step = byId(general, 1005).y - byId(general, 1004).y;
  EXPECT_GT(step, 10) << "rows apart";
  for (const auto& [master, dependent] : {std::pair<DWORD, DWORD>{1006, 1001}, {1003, 1002}}) {
    SCOPED_TRACE(dependent);
    EXPECT_EQ(byId(general, dependent).y - byId(general, master).y, step);
    EXPECT_GT(byId(general, dependent).x, byId(general, master).x) << "indented";
    EXPECT_EQ(byId(general, dependent).x + byId(general, dependent).cx, byId(general, master).x + byId(general, master).cx)
        << "one right edge";
  }

  const Control frame = byId(accounts, 1010), list = byId(accounts, 1007);
  EXPECT_EQ(219 - (frame.y + frame.cy), accountsMargin) << "the group fills the page";
  EXPECT_EQ(list.x - frame.x, frame.x + frame.cx - (list.x + list.cx));
  EXPECT_EQ(frame.y + frame.cy - (list.y + list.cy), list.x - frame.x) << "the list fills its group";
  // The line shown instead of the group stands where the group does.
  EXPECT_EQ(byId(accounts, 1008).x, frame.x);
  EXPECT_EQ(byId(accounts, 1008).y, frame.y);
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
      {1010, "Button", "Filter the messages of this account", kGroupBox, 7, 7, 232, 205},
      {1007, "SysListView32", "", kList, 17, 22, 212, 180},
      {1008, "Static", "This version of Miranda IM lists no accounts; velsum filters the messages of every contact.",
       kHiddenText, 7, 7, 232, 24},
      {1009, "Static", "(disabled)", kHiddenText, 7, 35, 232, 8},
      {1011, "Static", "(sends plain text)", kHiddenText, 7, 35, 232, 8},
      {1012, "Static", "(handles its own HTML)", kHiddenText, 7, 35, 232, 8},
  };
  ExpectTemplate(*page, 246, 219, expected);
}

}  // namespace
}  // namespace testhost
