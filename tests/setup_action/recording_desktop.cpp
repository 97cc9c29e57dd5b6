// The scripted, recording stand-in for the installer action's desktop calls.
#include "recording_desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tarn::setup {
namespace {

// Distinct handle values the fake hands out and recognises again.
char keyToken;
char processToken;
char threadToken;
// Only the addresses of these tokens matter: HandleName compares against them, so a handle the
// action passes back unchanged is recorded as "key", "process" or "thread" rather than as a raw
// pointer.
const Hkey kKey = reinterpret_cast<Hkey>(&keyToken);
const Handle kProcess = &processToken;
const Handle kThread = &threadToken;

// The bytes after the command line's text are checked up to this size in CreateProcessA, and the
// expected call text names the same size.
constexpr std::size_t kCommandLineCapacity = 780;

std::string Hex(unsigned long long value)
{
    char text[32];
    // Thirty-two bytes hold "0x" and the at most 16 hex digits of a 64-bit value; a zero prints as
    // "0x0", which the expected call text uses for flags 0.
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

std::string Pointer(const void* p)
{
    return p == nullptr ? "null" : Hex(reinterpret_cast<std::uintptr_t>(p));
}

std::string HandleName(const void* handle)
{
    if (handle == kKey) return "key";
    if (handle == kProcess) return "process";
    if (handle == kThread) return "thread";
    return Pointer(handle);
}

std::string Quoted(const Char* text)
{
    // The text is wrapped in double quotes with no escaping, so a quote inside the text is
    // recorded as it stands.
    return text == nullptr ? "null" : "\"" + std::string(text) + "\"";
}

bool AllZero(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // An empty range counts as all zero, so a size of 0 gives true.
    return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

std::string MessageBoxType(Uint type)
{
    // Only these two exact combinations get names; any other flag mix, even MB_ICONINFORMATION
    // alone, is recorded in hex.
    if (type == kMbOk) return "MB_OK";
    if (type == (kMbOk | kMbIconInformation)) return "MB_OK|MB_ICONINFORMATION";
    return Hex(type);
}

}  // namespace

RecordingDesktop::RecordingDesktop(DesktopScript script) : script_(std::move(script)) {}

Long RecordingDesktop::RegOpenKeyExA(Hkey root, const Char* subKey, Dword options,
                                     RegSam access, Hkey* result)
{
    // The call is recorded before the script is consulted, so a scripted failure still shows in
    // the call list, as the expectations for a missing key require.
    calls_.push_back("RegOpenKeyExA(" +
                     (root == kHkeyLocalMachine ? std::string("HKEY_LOCAL_MACHINE") : Pointer(root)) +
                     ", " + Quoted(subKey) + ", " + std::to_string(options) + ", " +
                     (access == kKeyRead ? std::string("KEY_READ") : Hex(access)) + ")");
    // A failing open returns before *result is written, so the caller gets no key to query or
    // close.
    if (script_.openResult != kErrorSuccess) return script_.openResult;
    *result = kKey;
    return kErrorSuccess;
}

Long RecordingDesktop::RegQueryValueExA(Hkey key, const Char* valueName, Dword* reserved,
                                        Dword* type, Byte* data, Dword* dataSize)
{
    calls_.push_back("RegQueryValueExA(" + HandleName(key) + ", " +
                     (valueName == nullptr ? std::string("default value") : Quoted(valueName)) +
                     ", reserved " + Pointer(reserved) + ", type " + Pointer(type) +
                     ", buffer " + (dataSize ? std::to_string(*dataSize) : "null") + ")");
    // A scripted failure returns before *dataSize or the buffer is touched.
    if (script_.queryFailure) return *script_.queryFailure;
    // The terminator counts only when the script says it is stored. A path of "C:\\" plus 253
    // letters plus ".exe" is 260 bytes, so without a terminator it fits a 260-byte buffer exactly,
    // while with one it is 261 and gets kErrorMoreData.
    const std::size_t stored = script_.managerPath.size() + (script_.managerPathTerminated ? 1 : 0);
    const Dword capacity = *dataSize;
    *dataSize = static_cast<Dword>(stored);
    if (type != nullptr) *type = 1;  // REG_SZ
    // The needed size is already in *dataSize, but the buffer is left untouched.
    if (stored > capacity) return kErrorMoreData;
    // c_str() supplies the terminator when it is part of the stored value.
    std::memcpy(data, script_.managerPath.c_str(), stored);
    return kErrorSuccess;
}

Long RecordingDesktop::RegCloseKey(Hkey key)
{
    calls_.push_back("RegCloseKey(" + HandleName(key) + ")");
    return kErrorSuccess;
}

Uint RecordingDesktop::MsiGetPropertyA(MsiHandle install, const Char* name, Char* value,
                                       Dword* valueSize)
{
    // The capacity is taken first because *valueSize is overwritten with the data's length further
    // down.
    const Dword capacity = *valueSize;
    // The whole buffer is checked, so the record shows whether the action cleared it before the
    // call.
    calls_.push_back("MsiGetPropertyA(install " + std::to_string(install) + ", " + Quoted(name) +
                     ", " + (AllZero(value, capacity) ? "zero-filled" : "dirty") + " buffer " +
                     std::to_string(capacity) + ")");
    if (script_.propertyFailure) return *script_.propertyFailure;
    if (script_.propertyFillsBuffer) {
        // All capacity bytes become 'x' with no terminator, and *valueSize keeps the capacity.
        std::memset(value, 'x', capacity);
        return kErrorMoreData;
    }
    const std::string& data = script_.customActionData;
    *valueSize = static_cast<Dword>(data.size());
    // Returning here keeps capacity - 1 from wrapping and value[copied] from writing past an empty
    // buffer.
    if (capacity == 0) return kErrorMoreData;
    // At most capacity - 1 characters are copied, then a terminator. For capacity 260, 259
    // characters copy whole and return 0, while 260 or 300 characters copy their first 259 and
    // return kErrorMoreData.
    const std::size_t copied = std::min<std::size_t>(data.size(), capacity - 1);
    std::memcpy(value, data.data(), copied);
    value[copied] = '\0';
    return data.size() < capacity ? 0u : kErrorMoreData;
}

Bool RecordingDesktop::CreateProcessA(const Char* applicationName, Char* commandLine,
                                      SecurityAttributes* processAttributes,
                                      SecurityAttributes* threadAttributes, Bool inheritHandles,
                                      Dword creationFlags, void* environment,
                                      const Char* currentDirectory, StartupInfo* startupInfo,
                                      ProcessInformation* processInformation)
{
    // The command line must be a writable, zero-filled buffer of 780 bytes: the bytes after the
    // text are read here up to that size (AddressSanitizer reports a smaller buffer).
    const std::size_t length = std::strlen(commandLine);
    // The length test comes first, so a text of 780 bytes or more is marked not zero-filled and
    // AllZero never gets a wrapped size.
    const bool zeroFilled = length < kCommandLineCapacity &&
                            AllZero(commandLine + length, kCommandLineCapacity - length);
    // Every byte after the leading cb field must be zero, and cb must hold the structure's size.
    const bool startupZeroed =
        startupInfo->cb == sizeof(StartupInfo) &&
        AllZero(reinterpret_cast<const unsigned char*>(startupInfo) + sizeof startupInfo->cb,
                sizeof(StartupInfo) - sizeof startupInfo->cb);
    calls_.push_back(
        "CreateProcessA(application " + Quoted(applicationName) + ", command line [" +
        std::string(commandLine, length) + "] " +
        (zeroFilled ? "zero-filled to 780" : "not zero-filled to 780") + ", process attributes " +
        Pointer(processAttributes) + ", thread attributes " + Pointer(threadAttributes) +
        ", inherit " + std::to_string(inheritHandles) + ", flags " + Hex(creationFlags) +
        ", environment " + Pointer(environment) + ", folder " + Quoted(currentDirectory) +
        ", startup " + (startupZeroed ? "zero but its size" : "not zero but its size") + ")");
    // On a scripted failure processInformation is left as it was, so no handles exist to wait on
    // or close.
    if (!script_.createSucceeds) return 0;
    processInformation->hProcess = kProcess;
    processInformation->hThread = kThread;
    processInformation->dwProcessId = 4242;
    processInformation->dwThreadId = 4243;
    return 1;
}

Dword RecordingDesktop::WaitForSingleObject(Handle object, Dword milliseconds)
{
    calls_.push_back("WaitForSingleObject(" + HandleName(object) + ", " +
                     (milliseconds == kInfinite ? std::string("INFINITE") : std::to_string(milliseconds)) +
                     ")");
    // The object is reported as signalled at once, whatever timeout was asked for.
    return 0;  // WAIT_OBJECT_0: the manager has ended
}

Bool RecordingDesktop::CloseHandle(Handle object)
{
    calls_.push_back("CloseHandle(" + HandleName(object) + ")");
    return 1;
}

int RecordingDesktop::MessageBoxA(Hwnd owner, const Char* text, const Char* caption, Uint type)
{
    calls_.push_back("MessageBoxA(" + (owner == nullptr ? std::string("no owner") : Pointer(owner)) +
                     ", " + Quoted(text) + ", " + Quoted(caption) + ", " + MessageBoxType(type) + ")");
    return 1;  // IDOK
}

}  // namespace tarn::setup
