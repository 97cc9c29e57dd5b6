// A scripted stand-in for the desktop calls of the installer action. It answers as the Windows
// calls do, within the limits the caller passes, and records every call with its arguments as
// one line of text, so a test compares the whole conversation with the desktop at once.
#pragma once

#include "setup_action/desktop_api.h"

#include <optional>
#include <string>
#include <vector>

namespace tarn::setup {

struct DesktopScript {
    // The App Paths key: its open result, and its default value as stored (with its terminator
    // unless `managerPathTerminated` is false). A value larger than the caller's buffer gives
    // ERROR_MORE_DATA, as the registry does; `queryFailure` replaces the read's result.
    Long openResult = kErrorSuccess;
    std::string managerPath = R"(C:\Program Files\Microsoft ActiveSync\CEAPPMGR.EXE)";
    bool managerPathTerminated = true;
    std::optional<Long> queryFailure;

    // "CustomActionData": copied as the installer does (what fits, always terminated, and
    // ERROR_MORE_DATA when it did not all fit). `propertyFailure` returns that code and leaves
    // the buffer alone; `propertyFillsBuffer` writes the whole buffer with no terminator and
    // reports ERROR_MORE_DATA, a read that is not to be trusted.
    std::string customActionData = R"(C:\Program Files\Tarnview\)";
    std::optional<Uint> propertyFailure;
    bool propertyFillsBuffer = false;

    bool createSucceeds = true;
};

class RecordingDesktop final : public DesktopApi {
public:
    explicit RecordingDesktop(DesktopScript script);

    const std::vector<std::string>& Calls() const { return calls_; }

    Long RegOpenKeyExA(Hkey root, const Char* subKey, Dword options, RegSam access,
                       Hkey* result) override;
    Long RegQueryValueExA(Hkey key, const Char* valueName, Dword* reserved, Dword* type,
                          Byte* data, Dword* dataSize) override;
    Long RegCloseKey(Hkey key) override;
    Uint MsiGetPropertyA(MsiHandle install, const Char* name, Char* value,
                         Dword* valueSize) override;
    Bool CreateProcessA(const Char* applicationName, Char* commandLine,
                        SecurityAttributes* processAttributes,
                        SecurityAttributes* threadAttributes, Bool inheritHandles,
                        Dword creationFlags, void* environment, const Char* currentDirectory,
                        StartupInfo* startupInfo, ProcessInformation* processInformation) override;
    Dword WaitForSingleObject(Handle object, Dword milliseconds) override;
    Bool CloseHandle(Handle object) override;
    int MessageBoxA(Hwnd owner, const Char* text, const Char* caption, Uint type) override;

private:
    DesktopScript script_;
    std::vector<std::string> calls_;
};

}  // namespace tarn::setup
