// tarnview: the viewer's entry. Reads the whole command line (viewer_command_line.h) and checks a
// unit named on it before Qt looks for a display, makes the QApplication from Qt's own options,
// says in one line when no display can be opened, and hands the program to ViewerApp.
#include "app/held_qt_messages.h"
#include "app/qt_options.h"
#include "app/viewer_command_line.h"
#include "cmdline/command_line.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "settings/settings_store.h"
#include "ui/viewer_app.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <string>

using namespace tarn;

namespace {

// The viewer's start options from its command line. False (exit 2, the message written) when
// --unit names no unit of the settings file.
bool MakeStart(const app::ViewerOptions& options, ui::ViewerStart& start) {
    start.settingsPath = options.configPath;
    start.cameraPosition = options.camera;
    start.fullView = options.fullView;
    start.reconnect = options.reconnect;
    start.snapshotDir = options.snapshotDir;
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
    // The whole command line is read before Qt looks for a display: a command line the viewer
    // refuses is exit 2, and --help and --version answer, whether or not there is a screen.
    app::SplitWords words;
    std::string qtError;
    const bool qtOptionsValid = app::SplitQtOptions(argc, argv, words, qtError) == cmdline::kExitOk;
    app::ViewerOptions options;
    const int status = app::ParseViewerOptions(app::SplitWords::Count(words.viewer),
                                               words.viewer.data(), options, error);
    // --help and --version win over the rest, as in the other programs.
    if (options.version)
        return cmdline::PrintVersion(app::kViewerName);
    if (options.help)
        return cmdline::PrintHelp(app::kViewerUsage);
    if (!qtOptionsValid)
        return cmdline::UsageError(program, qtError, program);
    if (status == cmdline::kExitUsage)
        return cmdline::UsageError(program, error, program);
    if (status != cmdline::kExitOk)
        return cmdline::Failure(program, error);
    ui::ViewerStart start;
    if (!MakeStart(options, start))
        return cmdline::kExitUsage;
    // Qt's own scaling enlarges the whole device screen; it is read when the application is made.
    if (options.scale > 0)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(options.scale));

    std::string platform = words.platform;
    if (platform.empty() && std::getenv("QT_QPA_PLATFORM") != nullptr)
        platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = words.display != nullptr ? words.display : std::getenv("DISPLAY");
    const std::string line = std::string(program) + ": ";
    app::HeldQtMessages qtMessages(line + app::NoDisplayMessage(platform, display, false));
    int qtArgc = app::SplitWords::Count(words.qt);
    QApplication application(qtArgc, words.qt.data());
    if (QGuiApplication::primaryScreen() == nullptr) {
        // The platform started but found nothing to show on (linuxfb without a framebuffer).
        qtMessages.Drop();
        return cmdline::Failure(program, app::NoDisplayMessage(platform, display, true));
    }
    qtMessages.Release();
    // The desktop entry of an installed viewer, so that the desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnview.Tarnview"));
    ui::ViewerApp viewer;
    return viewer.Run(start);
}
