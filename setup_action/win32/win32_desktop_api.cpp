// Forwards the installer action's desktop calls to Windows. The property read is linked against
// msi.dll by ordinal 73 (see msi_ordinals.def), not by name.
#include "setup_action/win32/win32_desktop_api.h"

#include <msiquery.h>

namespace tarn::setup {

// These asserts tie the constants and type sizes that desktop_api.h spells out by hand to the
// system headers. The action's code, which also builds elsewhere with those copies, then passes
// Windows the same values, and any mismatch stops the build.
static_assert(sizeof(Char) == sizeof(CHAR));
static_assert(kErrorSuccess == ERROR_SUCCESS);
static_assert(kErrorInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(kErrorMoreData == ERROR_MORE_DATA);
static_assert(kKeyRead == KEY_READ);
static_assert(kInfinite == INFINITE);
static_assert(kMbOk == MB_OK);
static_assert(kMbIconInformation == MB_ICONINFORMATION);
// MsiHandle is declared in desktop_api.h as unsigned long, not MSIHANDLE, so its size can only be
// checked here where msiquery.h is included.
static_assert(sizeof(MsiHandle) == sizeof(MSIHANDLE));

// Each method passes its arguments and result through with the global-scope call. Inside the class
// an unqualified RegOpenKeyExA names this member, so dropping the :: would make the method call
// itself.
Long Win32DesktopApi::RegOpenKeyExA(Hkey root, const Char* subKey, Dword options, RegSam access,
                                    Hkey* result)
{
    return ::RegOpenKeyExA(root, subKey, options, access, result);
}

Long Win32DesktopApi::RegQueryValueExA(Hkey key, const Char* valueName, Dword* reserved,
                                       Dword* type, Byte* data, Dword* dataSize)
{
    return ::RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
}

Long Win32DesktopApi::RegCloseKey(Hkey key)
{
    return ::RegCloseKey(key);
}

Uint Win32DesktopApi::MsiGetPropertyA(MsiHandle install, const Char* name, Char* value,
                                      Dword* valueSize)
{
    return ::MsiGetPropertyA(install, name, value, valueSize);
}

// commandLine stays a mutable Char*, as in CreateProcessA's own signature; DownloadToDevice passes
// its stack buffer built from the manager's path and the package file.
Bool Win32DesktopApi::CreateProcessA(const Char* applicationName, Char* commandLine,
                                     SecurityAttributes* processAttributes,
                                     SecurityAttributes* threadAttributes, Bool inheritHandles,
                                     Dword creationFlags, void* environment,
                                     const Char* currentDirectory, StartupInfo* startupInfo,
                                     ProcessInformation* processInformation)
{
    return ::CreateProcessA(applicationName, commandLine, processAttributes, threadAttributes,
                            inheritHandles, creationFlags, environment, currentDirectory,
                            startupInfo, processInformation);
}

// The wait status is returned, but DownloadToDevice ignores it.
Dword Win32DesktopApi::WaitForSingleObject(Handle object, Dword milliseconds)
{
    return ::WaitForSingleObject(object, milliseconds);
}

Bool Win32DesktopApi::CloseHandle(Handle object)
{
    return ::CloseHandle(object);
}

int Win32DesktopApi::MessageBoxA(Hwnd owner, const Char* text, const Char* caption, Uint type)
{
    return ::MessageBoxA(owner, text, caption, type);
}

}  // namespace tarn::setup
