// The plugin's options page, opened as the host's Options dialog opens it but never shown: the
// page record that the plugin adds on "Opt/Initialise" gives the instance, template and dialog
// procedure; the page is created as a child of a hidden window on the calling thread, whose
// messages that thread must pump. Needs a display (Wine's window driver); HaveDisplay() says
// whether there is one.
#pragma once

#include <windows.h>

#include "hostile.h"

namespace hostile {

struct OptionsDialog {
  HWND parent = nullptr;
  HWND page = nullptr;
};

bool HaveDisplay();

// Fires "Opt/Initialise" and creates the page the plugin added; false when it cannot be created.
bool OpenOptionsPage(OptionsDialog* dialog);
void CloseOptionsPage(OptionsDialog* dialog);

// Sets the six check boxes to show settings, as a user would leave them before Apply.
void CheckBoxesFor(HWND page, const Settings& settings);
// What the check boxes show.
Settings CheckedBoxes(HWND page);
// The Options dialog's Apply: WM_NOTIFY with PSN_APPLY from sender id 0.
void ApplyPage(HWND page);
// Dispatches every message waiting for this thread's windows.
void PumpMessages();

}  // namespace hostile
