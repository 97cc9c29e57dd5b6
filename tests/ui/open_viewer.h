// Opens a main window as the viewer's tests and benchmark need it: on a new settings file holding
// the units they name, initialised and shown.
#pragma once

#include "platform/window_messages.h"
#include "session/unit_session.h"
#include "settings/settings_store.h"
#include "ui/main_viewer_window.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarn::test {

struct ViewerUnit {
    std::string name;
    unsigned livePort;
    unsigned dataPort;
};

// A main window on a new settings file at `path` holding these units (at 127.0.0.1), initialised
// and shown.
inline std::unique_ptr<ui::MainViewerWindow> OpenViewer(
    const std::string& path, const std::vector<ViewerUnit>& units, uint32_t readTimeoutMs = 10000,
    uint32_t handshakeTimeoutMs = session::kHandshakeTimeoutMs) {
    const auto u16 = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    std::filesystem::remove(path);
    {
        settings::SettingsStore store(path);
        for (const ViewerUnit& u : units) {
            store.AddUnit(u16(u.name), u"127.0.0.1", u16(std::to_string(u.livePort)),
                          u16(std::to_string(u.dataPort)));
        }
    }
    ui::MainViewerWindow::Options options;
    options.settingsPath = path;
    options.readTimeoutMs = readTimeoutMs;
    options.handshakeTimeoutMs = handshakeTimeoutMs;
    auto window = std::make_unique<ui::MainViewerWindow>(options);
    window->Send(platform::kWmInitDialog, 0, 0);
    window->show();
    return window;
}

}  // namespace tarn::test
