// The installer action: hands the viewer's device package (described by Tarnview.ini) to the
// desktop's CE application manager and waits for it, never failing the installation.
#include "setup_action/download_to_device.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tarn::setup {
namespace {

constexpr Char kAppManagerKey[] = "software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe";
constexpr Char kPropertyName[] = "CustomActionData";
constexpr Char kPackageFile[] = "Tarnview.ini";
constexpr Char kCaption[] = "Error";
constexpr Char kLocateText[] = "Unable to locate CE App Manager, make sure Active Sync is installed";
constexpr Char kStartupText[] = "Unable to startup CE App Manager, make sure Active Sync is installed";

// The command line is '"' path '" "' folder "Tarnview.ini" '"' and its terminator. Both texts are
// taken with bounded lengths, at most a whole buffer each, so even a registry value or property
// that fills its buffer without a terminator fits.
constexpr std::size_t kLongestCommandLine =
    1 + kPathBufferSize + 3 + kPathBufferSize + (sizeof kPackageFile - 1) + 1 + 1;
static_assert(kLongestCommandLine <= kCommandLineSize);

// Length of the text in `buffer`, never looking past its `size` bytes: the registry does not
// promise a terminator when a stored value fills the buffer exactly.
std::size_t BoundedLength(const Char* buffer, std::size_t size)
{
    return static_cast<std::size_t>(std::find(buffer, buffer + size, Char{0}) - buffer);
}

// Appends `length` bytes of `text` at `out`; returns the position after them.
Char* Append(Char* out, const Char* text, std::size_t length)
{
    std::memcpy(out, text, length);
    return out + length;
}

const Char* PropertyReadText(Uint result)
{
    switch (result) {
    case kErrorInvalidHandle:
        return "MsgGetProperty returned ERROR_INVALID_HANDLE";
    case kErrorInvalidParameter:
        return "MsgGetProperty returned ERROR_INVALID_PARAMETER";
    case kErrorMoreData:
        return "MsgGetProperty returned ERROR_MORE_DATA";
    default:
        return "MsgGetProperty returned an unknown error code";
    }
}

void ShowManagerMessage(DesktopApi& desktop, const Char* text)
{
    desktop.MessageBoxA(nullptr, text, kCaption, kMbOk | kMbIconInformation);
}

}  // namespace

Uint DownloadToDevice(DesktopApi& desktop, MsiHandle install)
{
    // The desktop synchronisation software registers the manager's full path as the default
    // value of its App Paths key.
    Hkey key = nullptr;
    if (desktop.RegOpenKeyExA(kHkeyLocalMachine, kAppManagerKey, 0, kKeyRead, &key) != kErrorSuccess) {
        ShowManagerMessage(desktop, kLocateText);
        return 0;
    }
    Char managerPath[kPathBufferSize] = {};
    Dword managerPathSize = kPathBufferSize;
    const Long queried = desktop.RegQueryValueExA(key, nullptr, nullptr, nullptr,
                                                  reinterpret_cast<Byte*>(managerPath),
                                                  &managerPathSize);
    desktop.RegCloseKey(key);
    if (queried != kErrorSuccess) {
        ShowManagerMessage(desktop, kLocateText);
        return 0;
    }

    // The folder of Tarnview.ini, ending in a backslash. A failed read is reported and the
    // action goes on with whatever the buffer holds: nothing, or the part that fitted.
    Char folder[kPathBufferSize] = {};
    Dword folderSize = kPathBufferSize;
    const Uint read = desktop.MsiGetPropertyA(install, kPropertyName, folder, &folderSize);
    if (read != 0) {
        desktop.MessageBoxA(nullptr, PropertyReadText(read), kCaption, kMbOk);
    }

    Char commandLine[kCommandLineSize] = {};
    Char* out = commandLine;
    out = Append(out, "\"", 1);
    out = Append(out, managerPath, BoundedLength(managerPath, sizeof managerPath));
    out = Append(out, "\" \"", 3);
    out = Append(out, folder, BoundedLength(folder, sizeof folder));
    out = Append(out, kPackageFile, sizeof kPackageFile - 1);
    Append(out, "\"", 1);

    StartupInfo startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    ProcessInformation process;
    std::memset(&process, 0, sizeof process);
    if (!desktop.CreateProcessA(nullptr, commandLine, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                &startup, &process)) {
        ShowManagerMessage(desktop, kStartupText);
        return 0;
    }
    // The installation goes on only once the manager has copied the package.
    desktop.WaitForSingleObject(process.hProcess, kInfinite);
    desktop.CloseHandle(process.hProcess);
    desktop.CloseHandle(process.hThread);
    return 0;
}

}  // namespace tarn::setup
