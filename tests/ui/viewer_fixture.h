// The main window's tests start from here: a window on a settings file of its own with the units
// the test names, message boxes and popup menus answered by the test and recorded; and, for the
// tests that read what the window sends byte for byte, the same with the unit's live port played
// by the test (ViewerPeerFixture).
#pragma once

#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "session/unit_session.h"
#include "tests/platform/qt_app.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/unitsim_process.h"
#include "tests/ui/open_viewer.h"
#include "ui/main_viewer_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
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

// One unit whose data port is tarn-unitsim's (named `PeerName()`, three cameras) and whose live
// port is a LoopbackPeer of the test: the test reads what the window sends and writes what the
// unit sends.
class ViewerPeerFixture : public ViewerFixture {
protected:
    static constexpr const char* kPeerUnit = "Depot";

    void SetUp() override {
        ViewerFixture::SetUp();
        sim_ = std::make_unique<UnitSimProcess>(
            std::vector<std::string>{"--name", kPeerUnit, "--cameras", "3"});
        ASSERT_TRUE(sim_->Started());
    }

    // A window with the one unit, the unit selected through its menu and the live connection
    // taken; returns what the window sent first (its live request).
    std::vector<std::string> ConnectPeer(uint32_t readTimeoutMs = 10000) {
        Open({{kPeerUnit, peer_.Port(), sim_->DataPort()}}, readTimeoutMs);
        SelectPeerUnit();
        EXPECT_TRUE(WaitUntil([&] { return window_->LiveConnectionOpen(); }));
        EXPECT_TRUE(peer_.Accept());
        return Sent();
    }

    // The Units button and the menu's first item, handled before this returns.
    void SelectPeerUnit() {
        menuChoice_ = ui::kUnitCommandFirst;
        window_->Send(ui::kMsgUnitsButton, 0, 0);
        QCoreApplication::sendPostedEvents(window_.get());
    }

    // The unit sends a payload (in a LiveMsg envelope) or raw bytes.
    void Unit(const std::string& bytes, bool envelope = true) {
        ASSERT_TRUE(peer_.Write(envelope ? Envelope(bytes) : bytes));
    }
    // What the window sent since the last call.
    std::vector<std::string> Sent() { return Payloads(peer_.ReadUntilQuiet(150)); }

    std::unique_ptr<UnitSimProcess> sim_;
    LoopbackPeer peer_;
};

}  // namespace tarn::test
