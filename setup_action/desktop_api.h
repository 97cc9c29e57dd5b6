// The desktop calls the installer action makes, as one narrow interface: registry open, query and
// close, the installer's property read, process creation, waiting and handle closing, message box.
// Win32DesktopApi forwards each call to Windows unchanged; tests record them with a fake.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tarn::setup {

// Text is single-byte (the system ANSI code page): the action uses the "A" forms of the registry,
// process and message-box calls and the single-byte property read, as the installer hands it.
using Char = char;

#if defined(_WIN32)
using Byte = BYTE;
using Bool = BOOL;
using Uint = UINT;
using Long = LONG;
using Dword = DWORD;
using RegSam = REGSAM;
using Handle = HANDLE;
using Hkey = HKEY;
using Hwnd = HWND;
using MsiHandle = unsigned long;  // MSIHANDLE
using SecurityAttributes = SECURITY_ATTRIBUTES;
using StartupInfo = STARTUPINFOA;
using ProcessInformation = PROCESS_INFORMATION;

inline const Hkey kHkeyLocalMachine = HKEY_LOCAL_MACHINE;
#else
// Elsewhere the same shapes, field for field, so the action's code is identical on both sides.
using Byte = std::uint8_t;
using Bool = int;
using Uint = std::uint32_t;
using Long = std::int32_t;
using Dword = std::uint32_t;
using RegSam = std::uint32_t;
using Handle = void*;
using Hkey = struct HkeyOpaque*;
using Hwnd = struct HwndOpaque*;
using MsiHandle = std::uint32_t;
struct SecurityAttributes;

struct StartupInfo {
    Dword cb;
    Char* lpReserved;
    Char* lpDesktop;
    Char* lpTitle;
    Dword dwX;
    Dword dwY;
    Dword dwXSize;
    Dword dwYSize;
    Dword dwXCountChars;
    Dword dwYCountChars;
    Dword dwFillAttribute;
    Dword dwFlags;
    std::uint16_t wShowWindow;
    std::uint16_t cbReserved2;
    Byte* lpReserved2;
    Handle hStdInput;
    Handle hStdOutput;
    Handle hStdError;
};

struct ProcessInformation {
    Handle hProcess;
    Handle hThread;
    Dword dwProcessId;
    Dword dwThreadId;
};

inline const Hkey kHkeyLocalMachine =
    reinterpret_cast<Hkey>(static_cast<std::uintptr_t>(0x80000002u));
#endif

// Windows values the action passes or tests for (checked against the system headers on Windows).
inline constexpr Long kErrorSuccess = 0;
inline constexpr Uint kErrorInvalidHandle = 6;
inline constexpr Uint kErrorInvalidParameter = 87;
inline constexpr Uint kErrorMoreData = 234;
inline constexpr RegSam kKeyRead = 0x20019;
inline constexpr Dword kInfinite = 0xFFFFFFFFu;
inline constexpr Uint kMbOk = 0x0;
inline constexpr Uint kMbIconInformation = 0x40;

class DesktopApi {
public:
    virtual ~DesktopApi() = default;

    virtual Long RegOpenKeyExA(Hkey root, const Char* subKey, Dword options, RegSam access,
                               Hkey* result) = 0;
    virtual Long RegQueryValueExA(Hkey key, const Char* valueName, Dword* reserved, Dword* type,
                                  Byte* data, Dword* dataSize) = 0;
    virtual Long RegCloseKey(Hkey key) = 0;

    // The installer's property read as single-byte text (msi.dll, ordinal 73).
    virtual Uint MsiGetPropertyA(MsiHandle install, const Char* name, Char* value,
                                 Dword* valueSize) = 0;

    virtual Bool CreateProcessA(const Char* applicationName, Char* commandLine,
                                SecurityAttributes* processAttributes,
                                SecurityAttributes* threadAttributes, Bool inheritHandles,
                                Dword creationFlags, void* environment,
                                const Char* currentDirectory, StartupInfo* startupInfo,
                                ProcessInformation* processInformation) = 0;
    virtual Dword WaitForSingleObject(Handle object, Dword milliseconds) = 0;
    virtual Bool CloseHandle(Handle object) = 0;

    virtual int MessageBoxA(Hwnd owner, const Char* text, const Char* caption, Uint type) = 0;
};

}  // namespace tarn::setup
