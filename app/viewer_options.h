// The tarnview command line: the viewer's own options, parsed without Qt; everything else (Qt's
// own options such as "-platform linuxfb") is kept for the QApplication.
#pragma once

#include <string>
#include <vector>

namespace tarn::app {

struct ViewerOptions {
    std::string configPath;
    bool haveUnit = false;
    std::string unit;
    int camera = -1;
    std::string scale;
    std::string screenshot;
    int frames = 10;
    int timeoutSeconds = 20;
    bool help = false;
    bool version = false;
    std::vector<std::string> qtArguments;  // the program name first, then what Qt takes
};

// Parses argv. Options take their value as the next argument or after "=". False with `error`
// set for an unknown "--" option, a missing or bad value, or options that do not go together.
bool ParseViewerOptions(int argc, char** argv, ViewerOptions& options, std::string& error);

extern const char* const kViewerUsage;
extern const char* const kViewerVersion;

}  // namespace tarn::app
