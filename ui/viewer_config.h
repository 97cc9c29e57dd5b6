// The viewer's own options (what the written viewer does not have): a small INI file,
// tarnview.conf, beside the settings file, read and written through QSettings. Kept apart so that
// the settings file keeps exactly its bytes, and --config moves both.
#pragma once

#include <string>

namespace tarn::ui {

inline constexpr char kViewerConfigName[] = "tarnview.conf";

struct ViewerConfig {
    bool reconnect = false;  // try a lost live connection again (off: one box, as written)
    std::string snapshotFolder;  // where Ctrl+S writes ("": the user's pictures folder + /Tarnview)
    bool showFigures = false;    // show the stream figures at start
};

// tarnview.conf in the folder of the settings file at `settingsPath`.
std::string ViewerConfigPath(const std::string& settingsPath);

// A missing or unreadable file gives the defaults.
ViewerConfig LoadViewerConfig(const std::string& path);

// False with `error` set when the file could not be written.
bool SaveViewerConfig(const std::string& path, const ViewerConfig& config, std::string& error);

}  // namespace tarn::ui
