// tarnview: the viewer's entry. Reads the command line (viewer_options.h), checks a unit named on
// it before any window is made, and hands the program to ViewerApp.
#include "app/viewer_options.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "settings/settings_store.h"
#include "ui/viewer_app.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    tarn::app::ViewerOptions options;
    std::string error;
    if (!tarn::app::ParseViewerOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tarnview: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(tarn::app::kViewerUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", tarn::app::kViewerVersion);
        return 0;
    }

    tarn::ui::ViewerStart start;
    start.settingsPath = options.configPath;
    start.cameraPosition = options.camera;
    start.screenshotPath = options.screenshot;
    start.screenshotFrames = options.frames;
    start.screenshotTimeoutSeconds = options.timeoutSeconds;
    if (options.haveUnit) {
        // The units menu lists the units in the file's order and selects the first of a name.
        const std::string path = options.configPath.empty()
                                     ? tarn::platform::ResolvePath(tarn::settings::SettingsFilePath)
                                     : options.configPath;
        tarn::settings::SettingsStore store(path);
        store.SetSaveOnDestruction(false);
        const std::u16string wanted = tarn::platform::FromUtf8(options.unit);
        for (int i = 0; i < store.UnitCount() && start.unitPosition < 0; ++i) {
            std::u16string name;
            if (store.GetUnitName(i, name) && name == wanted)
                start.unitPosition = i;
        }
        if (start.unitPosition < 0) {
            std::fprintf(stderr, "tarnview: no unit named \"%s\" in %s\n", options.unit.c_str(),
                         path.c_str());
            return 2;
        }
    }

    // Qt's own scaling enlarges the whole device screen; it must be set before the application.
    if (!options.scale.empty())
        qputenv("QT_SCALE_FACTOR", options.scale.c_str());
    std::vector<char*> qtArgv;
    for (std::string& a : options.qtArguments)
        qtArgv.push_back(a.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    QApplication app(qtArgc, qtArgv.data());
    tarn::ui::ViewerApp viewer;
    return viewer.Run(start);
}
