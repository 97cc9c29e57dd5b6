// The main window's tests start from here: a window on a settings file of its own with the units
// the test names, message boxes and popup menus answered by the test and recorded.
#pragma once

#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "session/unit_session.h"
#include "tests/platform/qt_app.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/open_viewer.h"
#include "ui/main_viewer_window.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarn::test {

class ViewerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApp(); }

    void SetUp() override {
        platform::SetMessageBoxHook([this](const QString& text, const QString& caption) {
            boxes_.push_back(caption.toStdString() + ": " + text.toStdString());
            return platform::kIdOk;
        });
        platform::SetPopupMenuHook([this](const platform::PopupMenu& menu, QPoint at) {
            menuPoints_.push_back(at);
            menuItems_.clear();
            for (int i = 0; i < menu.ItemCount(); ++i)
                menuItems_.push_back(menu.ItemText(i).toStdString());
            return menuChoice_;
        });
    }

    void TearDown() override {
        window_.reset();
        platform::SetMessageBoxHook({});
        platform::SetPopupMenuHook({});
    }

    // A window on a settings file of its own with these units, initialised and shown.
    ui::MainViewerWindow& Open(const std::vector<ViewerUnit>& units, uint32_t readTimeoutMs = 10000,
                               uint32_t handshakeTimeoutMs = session::kHandshakeTimeoutMs) {
        window_ = OpenViewer((dir_.Path() / "Tarncfg.xml").string(), units, readTimeoutMs,
                             handshakeTimeoutMs);
        return *window_;
    }

    TempDir dir_;
    std::unique_ptr<ui::MainViewerWindow> window_;
    std::vector<std::string> boxes_;       // "caption: text" of each message box
    std::vector<QPoint> menuPoints_;       // where each popup menu opened
    std::vector<std::string> menuItems_;   // the items of the last one
    uint32_t menuChoice_ = 0;              // what the next popup menu returns
};

}  // namespace tarn::test
