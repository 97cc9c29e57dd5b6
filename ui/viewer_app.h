// ViewerApp: starts Tarnview. It readies the socket layer, makes the main viewer window, runs it
// modally for the whole life of the program and destroys it when the run ends. For the command
// line it can pick a unit and camera at start, enter the full view, and write a picture of the
// device screen (the full view while it is open) once enough pictures were shown, then end; such
// a run never waits for a person (message boxes go to standard error, answered with OK).
#pragma once

#include <string>

namespace tarn::ui {

struct ViewerStart {
    std::string settingsPath;   // empty: the settings file of this machine
    int unitPosition = -1;      // select this unit after the start-up login (-1: none)
    int cameraPosition = -1;    // then this camera position (-1: the unit's first)
    bool fullView = false;      // enter the full view once the selected camera's video flows
    std::string screenshotPath; // non-empty: write the device screen here, then end
    int screenshotFrames = 10;  // ... after this many presented pictures
    int screenshotTimeoutSeconds = 20;  // ... or end with 1 after this long without them
    bool reconnect = false;     // try a lost live connection again (else as the viewer option says)
    std::string snapshotDir;    // where Ctrl+S writes (else as the viewer option says)
};

class ViewerApp {
public:
    // Runs the program on the current QApplication; returns the program's exit code.
    int Run(const ViewerStart& start);
};

}  // namespace tarn::ui
