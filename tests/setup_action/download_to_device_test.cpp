// The installer action against a recorded desktop: every call, its arguments and their order,
// for the normal run, each failure, and texts that fill or overfill the fixed buffers.
#include "setup_action/download_to_device.h"

#include "recording_desktop.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tarn::setup {
namespace {

constexpr MsiHandle kInstall = 7;
const std::string kManager = R"(C:\Program Files\Microsoft ActiveSync\CEAPPMGR.EXE)";
const std::string kFolder = R"(C:\Program Files\Tarnview\)";

const std::string kOpen =
    R"(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\Microsoft\Windows\CurrentVersion\App Paths\CEAppMgr.exe", 0, KEY_READ))";
const std::string kQuery =
    "RegQueryValueExA(key, default value, reserved null, type null, buffer 260)";
const std::string kCloseKey = "RegCloseKey(key)";
const std::string kRead = R"(MsiGetPropertyA(install 7, "CustomActionData", zero-filled buffer 260))";
const std::string kWait = "WaitForSingleObject(process, INFINITE)";
const std::string kCloseProcess = "CloseHandle(process)";
const std::string kCloseThread = "CloseHandle(thread)";

std::string Start(const std::string& commandLine)
{
    return "CreateProcessA(application null, command line [" + commandLine +
           "] zero-filled to 780, process attributes null, thread attributes null, inherit 0, "
           "flags 0x0, environment null, folder null, startup zero but its size)";
}

// The manager started with its path and the package file in `folder`: two quoted parts.
std::string StartWith(const std::string& manager, const std::string& folder)
{
    return Start("\"" + manager + "\" \"" + folder + "Tarnview.ini\"");
}

std::string ManagerBox(const std::string& text)
{
    return "MessageBoxA(no owner, \"" + text + "\", \"Error\", MB_OK|MB_ICONINFORMATION)";
}

std::string PropertyBox(const std::string& text)
{
    return "MessageBoxA(no owner, \"MsgGetProperty returned " + text + "\", \"Error\", MB_OK)";
}

const std::string kLocate =
    ManagerBox("Unable to locate CE App Manager, make sure Active Sync is installed");
const std::string kStartup =
    ManagerBox("Unable to startup CE App Manager, make sure Active Sync is installed");

struct Case {
    const char* name;
    DesktopScript script;
    std::vector<std::string> calls;
};

DesktopScript WithFolder(std::string folder)
{
    DesktopScript script;
    script.customActionData = std::move(folder);
    return script;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const std::vector<std::string> afterStart = {kWait, kCloseProcess, kCloseThread};
    auto started = [&](std::vector<std::string> before, const std::string& manager,
                       const std::string& folder) {
        before.push_back(StartWith(manager, folder));
        before.insert(before.end(), afterStart.begin(), afterStart.end());
        return before;
    };

    cases.push_back({"StartsManagerWithPackageFileAndWaits", {},
                     started({kOpen, kQuery, kCloseKey, kRead}, kManager, kFolder)});
    // The folder is joined with the file name as it comes; no separator is added.
    cases.push_back({"FolderWithoutBackslashIsJoinedAsIs", WithFolder(R"(D:\pkg)"),
                     started({kOpen, kQuery, kCloseKey, kRead}, kManager, R"(D:\pkg)")});

    // The manager is not registered, or its path cannot be read: nothing is started.
    DesktopScript noKey;
    noKey.openResult = 2;  // ERROR_FILE_NOT_FOUND
    cases.push_back({"MissingAppPathsKey", noKey, {kOpen, kLocate}});
    DesktopScript noValue;
    noValue.queryFailure = 2;
    cases.push_back({"MissingDefaultValue", noValue, {kOpen, kQuery, kCloseKey, kLocate}});
    DesktopScript longPath;
    longPath.managerPath = "C:\\" + std::string(300, 'm') + ".exe";
    cases.push_back({"ManagerPathLongerThanBuffer", longPath, {kOpen, kQuery, kCloseKey, kLocate}});

    // A stored path without terminator that fills the buffer exactly is taken whole, no further.
    DesktopScript unterminated;
    unterminated.managerPath = "C:\\" + std::string(253, 'm') + ".exe";
    unterminated.managerPathTerminated = false;
    cases.push_back({"UnterminatedPathFillingBuffer", unterminated,
                     started({kOpen, kQuery, kCloseKey, kRead}, unterminated.managerPath, kFolder)});

    // A failed property read is shown by its result code; the manager is still started, with an
    // empty folder part.
    struct Failure {
        Uint result;
        const char* text;
        const char* name;
    };
    const Failure failures[] = {
        {6, "ERROR_INVALID_HANDLE", "PropertyReadInvalidHandle"},
        {87, "ERROR_INVALID_PARAMETER", "PropertyReadInvalidParameter"},
        {234, "ERROR_MORE_DATA", "PropertyReadMoreDataNothingCopied"},
        {1627, "an unknown error code", "PropertyReadUnknownError"},  // ERROR_FUNCTION_FAILED
    };
    for (const Failure& failure : failures) {
        DesktopScript script;
        script.propertyFailure = failure.result;
        cases.push_back({failure.name, script,
                         started({kOpen, kQuery, kCloseKey, kRead, PropertyBox(failure.text)},
                                 kManager, "")});
    }

    // Custom action data around the buffer's size: 259 characters fit with their terminator;
    // from 260 on the read reports ERROR_MORE_DATA and leaves the first 259.
    const std::string folder259 = "C:\\" + std::string(255, 'f') + "\\";
    cases.push_back({"FolderOf259Fits", WithFolder(folder259),
                     started({kOpen, kQuery, kCloseKey, kRead}, kManager, folder259)});
    const std::pair<std::size_t, const char*> overlong[] = {{260, "FolderOf260"},
                                                            {300, "FolderOf300"}};
    for (const auto& [length, name] : overlong) {
        const std::string folder = "C:\\" + std::string(length - 4, 'f') + "\\";
        cases.push_back({name, WithFolder(folder),
                         started({kOpen, kQuery, kCloseKey, kRead, PropertyBox("ERROR_MORE_DATA")},
                                 kManager, folder.substr(0, 259))});
    }
    // A read that fills the whole buffer without a terminator is taken up to the buffer's end.
    DesktopScript filled;
    filled.propertyFillsBuffer = true;
    cases.push_back({"PropertyFillsBufferUnterminated", filled,
                     started({kOpen, kQuery, kCloseKey, kRead, PropertyBox("ERROR_MORE_DATA")},
                             kManager, std::string(260, 'x'))});

    // The manager cannot be started: shown, and nothing is waited for or closed.
    DesktopScript noStart;
    noStart.createSucceeds = false;
    cases.push_back({"ManagerDoesNotStart", noStart,
                     {kOpen, kQuery, kCloseKey, kRead, StartWith(kManager, kFolder), kStartup}});

    // The longest possible command line (both texts filling their buffers) still fits.
    DesktopScript longest = unterminated;
    longest.propertyFillsBuffer = true;
    cases.push_back({"BothBuffersFull", longest,
                     started({kOpen, kQuery, kCloseKey, kRead, PropertyBox("ERROR_MORE_DATA")},
                             unterminated.managerPath, std::string(260, 'x'))});
    return cases;
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class DownloadToDeviceTest : public testing::TestWithParam<Case> {};

TEST_P(DownloadToDeviceTest, CallsDesktopAndAlwaysSucceeds)
{
    const Case& c = GetParam();
    RecordingDesktop desktop(c.script);
    EXPECT_EQ(DownloadToDevice(desktop, kInstall), 0u);
    EXPECT_EQ(desktop.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(Desktop, DownloadToDeviceTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
}  // namespace tarn::setup
