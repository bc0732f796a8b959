// Shows the options page of velsum.dll as the host's Options dialog shows it, with the default
// settings, until told to stop; used to take the screenshots in docs/.
//   options_show.exe [--tab general|accounts] READY_FILE STOP_FILE [SECONDS]
// The host has a few sample accounts, one of them disabled and one unchecked. --tab picks the tab
// on screen (general by default). Once the window is painted, writes "x y width height" (the
// window's screen rectangle) to READY_FILE; exits when STOP_FILE exists, when the window is
// closed, or after SECONDS (default 60).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_host.h"
#include "options_window.h"

int main(int argc, char** argv) {
  std::string tab = optionstest::kGeneralTab;
  if (argc > 2 && std::string(argv[1]) == "--tab") {
    const std::string name = argv[2];
    if (name == "accounts") tab = optionstest::kAccountsTab;
    else if (name != "general") argc = 0;  // unknown tab: the usage below
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: options_show [--tab general|accounts] READY_FILE STOP_FILE [SECONDS]\n");
    return 2;
  }
  const std::string readyFile = argv[1], stopFile = argv[2];
  const DWORD seconds = argc > 3 ? static_cast<DWORD>(std::atoi(argv[3])) : 60;

  testhost::Host& host = testhost::Host::Get();
  host.Reset();  // an empty database: the page shows the defaults
  // A user's accounts in their order; the host lists them by module name. No choice is stored:
  // the plain-text networks are unchecked, each saying why.
  host.AddAccount("ICQ_Work", u"ICQ (work)", 1, true, false, std::string("ICQ"));
  host.AddAccount("JABBER", u"Jabber", 0, true, false, std::string("JABBER"));
  host.AddAccount("IRC", u"Libera.Chat IRC", 2, true, false, std::string("IRC"));
  host.AddAccount("MSN", u"MSN", 3, false, false, std::string("MSN"));
  host.AddAccount("ICQ", u"ICQ (home)", 4, true, false, std::string("ICQ"));
  if (!host.LoadPlugin()) {
    std::fprintf(stderr, "options_show: cannot load velsum.dll\n");
    return 1;
  }
  optionstest::OptionsWindow window;
  std::string error;
  if (!optionstest::OpenPluginPage(window, error, tab)) {
    std::fprintf(stderr, "options_show: %s\n", error.c_str());
    return 1;
  }
  SetForegroundWindow(window.frame);
  SetFocus(window.tree);  // the selected page's entry is highlighted, as in the host's dialog
  RedrawWindow(window.frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  optionstest::PumpMessages();

  RECT rect;
  GetWindowRect(window.frame, &rect);
  const std::string partial = readyFile + ".part";
  if (FILE* out = std::fopen(partial.c_str(), "w")) {
    std::fprintf(out, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    std::fclose(out);
    MoveFileExA(partial.c_str(), readyFile.c_str(), MOVEFILE_REPLACE_EXISTING);
  }

  const DWORD start = GetTickCount();
  bool closed = false;
  while (!closed && GetTickCount() - start < seconds * 1000 &&
         GetFileAttributesA(stopFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) closed = true;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  optionstest::CloseOptionsWindow(window);
  host.UnloadPlugin();
  return 0;
}
