// The desktop calls of the installer action, forwarded to Windows unchanged.
#pragma once

#include "setup_action/desktop_api.h"

namespace tarn::setup {

// The exported DownloadToDevice entry makes one instance on its stack for a single run. It holds
// no state, so every override only forwards, and tests supply their own DesktopApi instead.
class Win32DesktopApi final : public DesktopApi {
public:
    Long RegOpenKeyExA(Hkey root, const Char* subKey, Dword options, RegSam access,
                       Hkey* result) override;
    Long RegQueryValueExA(Hkey key, const Char* valueName, Dword* reserved, Dword* type,
                          Byte* data, Dword* dataSize) override;
    Long RegCloseKey(Hkey key) override;
    // valueSize goes in as the buffer's size and comes back as the text's length; ERROR_MORE_DATA
    // from here is shown by the action in a message box.
    Uint MsiGetPropertyA(MsiHandle install, const Char* name, Char* value,
                         Dword* valueSize) override;
    Bool CreateProcessA(const Char* applicationName, Char* commandLine,
                        SecurityAttributes* processAttributes,
                        SecurityAttributes* threadAttributes, Bool inheritHandles,
                        Dword creationFlags, void* environment, const Char* currentDirectory,
                        StartupInfo* startupInfo, ProcessInformation* processInformation) override;
    // Called with kInfinite, this blocks the installation until the manager process ends.
    Dword WaitForSingleObject(Handle object, Dword milliseconds) override;
    Bool CloseHandle(Handle object) override;
    int MessageBoxA(Hwnd owner, const Char* text, const Char* caption, Uint type) override;
};

}  // namespace tarn::setup
