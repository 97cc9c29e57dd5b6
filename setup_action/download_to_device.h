// The installer action's one operation: find the desktop's CE application manager, start it with
// the quoted path of Tarnview.ini from the installer's "CustomActionData", and wait for it to end.
#pragma once

#include "setup_action/desktop_api.h"

namespace tarn::setup {

// Fixed buffer sizes of the action, in bytes: the manager's path and the custom action data are
// read into kPathBufferSize bytes each, the command line is built in kCommandLineSize bytes.
inline constexpr Dword kPathBufferSize = 260;
inline constexpr Dword kCommandLineSize = 780;

// Runs the action against `desktop` for the installation `install`. Every failure is shown in a
// message box and then ignored: the result is always 0 (success), so the installation completes.
Uint DownloadToDevice(DesktopApi& desktop, MsiHandle install);

}  // namespace tarn::setup
