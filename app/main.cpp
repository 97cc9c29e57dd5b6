// tarnview: the viewer's entry. Reads the command line (viewer_command_line.h) around the making of the
// QApplication, checks a unit named on it before any window is made, and hands the program to
// ViewerApp.
#include "app/held_qt_messages.h"
#include "app/viewer_command_line.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "settings/settings_store.h"
#include "cmdline/command_line.h"
#include "ui/viewer_app.h"

#include <QApplication>

#include <string>

using namespace tarn;

namespace {

// The viewer's start options from its command line. False (exit 2, the message written) when
// --unit names no unit of the settings file.
bool MakeStart(const app::ViewerOptions& options, ui::ViewerStart& start) {
    start.settingsPath = options.configPath;
    start.cameraPosition = options.camera;
    start.fullView = options.fullView;
    start.screenshotPath = options.screenshot;
    start.screenshotFrames = options.frames;
    start.screenshotTimeoutSeconds = options.timeoutSeconds;
    if (!options.haveUnit)
        return true;
    // The units menu lists the units in the file's order and selects the first of a name.
    const std::string path = options.configPath.empty()
                                 ? platform::ResolvePath(settings::SettingsFilePath)
                                 : options.configPath;
    settings::SettingsStore store(path);
    store.SetSaveOnDestruction(false);
    const std::u16string wanted = platform::FromUtf8(options.unit);
    for (int i = 0; i < store.UnitCount() && start.unitPosition < 0; ++i) {
        std::u16string name;
        if (store.GetUnitName(i, name) && name == wanted)
            start.unitPosition = i;
    }
    if (start.unitPosition < 0) {
        cmdline::Note(app::kViewerProgram,
                      "no unit named \"" + options.unit + "\" in " + path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view program = app::kViewerProgram;
    std::string error;
    // --help and --version need no screen, so they are answered before Qt looks for one.
    app::EarlyOptions early;
    if (app::ScanEarlyOptions(argc, argv, early, error) != cmdline::kExitOk)
        return cmdline::UsageError(program, error, program);
    if (early.version)
        return cmdline::PrintVersion(app::kViewerName);
    if (early.help)
        return cmdline::PrintHelp(app::kViewerUsage);
    // Qt's own scaling enlarges the whole device screen; it is read when the application is made.
    if (early.scale > 0)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(early.scale));

    // The application takes Qt's own options out of argv; the rest is the viewer's. A command
    // line refused here ends with the viewer's own line alone.
    app::HeldQtMessages qtMessages;
    QApplication application(argc, argv);
    app::ViewerOptions options;
    const int status = app::ParseViewerOptions(argc, argv, options, error);
    if (status != cmdline::kExitOk || options.help || options.version) {
        qtMessages.Drop();
        if (status == cmdline::kExitUsage)
            return cmdline::UsageError(program, error, program);
        if (status != cmdline::kExitOk)
            return cmdline::Failure(program, error);
        return options.version ? cmdline::PrintVersion(app::kViewerName)
                               : cmdline::PrintHelp(app::kViewerUsage);
    }
    ui::ViewerStart start;
    if (!MakeStart(options, start)) {
        qtMessages.Drop();
        return cmdline::kExitUsage;
    }
    qtMessages.Release();
    ui::ViewerApp viewer;
    return viewer.Run(start);
}
