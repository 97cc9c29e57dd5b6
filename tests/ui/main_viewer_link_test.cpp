// The main window and its live link: a loss while no camera is current still closes the
// connection, a step from the full view never connects, a live port that fails after a good
// handshake is "Connect Fail", a late frame never paints over the full view's black, a screenshot
// run never waits for a person; reconnecting (in the window and in the full view, cancelled by
// Stop, paused by Setup) and the stale mark. Threads: the receive and reconnect threads run while
// the window thread acts (label "threads").
#include "ui/main_viewer_window.h"

#include "platform/message_box.h"
#include "settings/settings_store.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/qt_wait.h"
#include "tests/tools/unitsim_process.h"
#include "tests/ui/dialogs/dialog_harness.h"
#include "tests/ui/streaming_peer.h"
#include "tests/ui/viewer_fixture.h"
#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/setup_dialog.h"
#include "ui/viewer_app.h"
#include "ui/viewer_config.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tarn::ui {
namespace {

using namespace std::chrono_literals;
using test::Envelope;
using test::FrameEnvelope;
using test::LoopbackPeer;
using test::RunFor;
using test::UnitSimProcess;
using test::WaitUntil;

// The live requests among what the window sent, up to their authentication text.
std::vector<std::string> Requests(const std::vector<std::string>& sent) {
    std::vector<std::string> out;
    for (const std::string& s : sent) {
        if (s.rfind("<LiveReq>", 0) == 0)
            out.push_back(s.substr(0, s.find("<Width>") == std::string::npos ? s.find("<Authentication>")
                                                                             : s.find("<Qual>")));
    }
    return out;
}

bool IsStaleRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40;
}

class ViewerLinkTest : public test::StreamingPeerFixture {
protected:
    // Reconnecting on through the viewer's options file, as the Options dialog leaves it.
    void ReconnectOption(bool on) {
        std::string error;
        ASSERT_TRUE(SaveViewerConfig(ViewerConfigPath((dir_.Path() / "Tarncfg.xml").string()),
                                     ViewerConfig{on}, error))
            << error;
    }
};

// A loss while no camera is current (after Stop, or during the handshake of a re-selection) is
// not told, but the connection is closed: the next camera connects again instead of sending on
// the dead socket.
TEST_F(ViewerLinkTest, ALossWhileNoCameraIsCurrentClosesTheConnection) {
    Streaming();
    window_->Send(kMsgStopButton, 0, 0);
    ASSERT_EQ(window_->CurrentCamera(), -1);
    peer_.Drop();
    ASSERT_TRUE(WaitUntil([&] { return !window_->LiveConnectionOpen(); }, 3000));
    RunFor(200);
    EXPECT_TRUE(boxes_.empty());

    window_->Send(platform::kWmCommand, kCameraCommandFirst + 1, 0);
    ASSERT_TRUE(peer_.Accept(3000));
    EXPECT_EQ(Requests(Sent()), std::vector<std::string>{"<LiveReq><Command>Add</Command><Camera>1</Camera>"
                                                         "<Width>214</Width><Height>160</Height>"});
    EXPECT_EQ(window_->CurrentCamera(), 1);
}

// A unit that answers the handshake but whose live port refuses: "Connect Fail", and nothing of
// the unit shown before stays enabled.
TEST_F(ViewerLinkTest, ALiveConnectFailingAfterAGoodHandshakeIsConnectFail) {
    LoopbackPeer closed;
    const unsigned closedPort = closed.Port();
    closed.StopListening();
    Open({{kPeerUnit, peer_.Port(), sim_->DataPort()}, {"Shut", closedPort, sim_->DataPort()}});
    SelectPeerUnit();
    ASSERT_TRUE(peer_.Accept());
    Unit("<CamInfo><Camera>0</Camera><Type>PTZ</Type></CamInfo>");
    ASSERT_TRUE(WaitUntil([&] { return window_->Button(kPtzButton)->State() == ButtonState::Normal; }));

    menuChoice_ = kUnitCommandFirst + 1;
    window_->Send(kMsgUnitsButton, 0, 0);
    QCoreApplication::sendPostedEvents(window_.get());
    EXPECT_EQ(window_->StatusText(), kConnectFail);
    EXPECT_FALSE(window_->LiveConnectionOpen());
    EXPECT_EQ(window_->CurrentCamera(), -1);
    for (ButtonId id : {kCamerasButton, kFullViewButton, kStopButton, kPtzButton, kNextCameraButton,
                        kPreviousCameraButton}) {
        EXPECT_EQ(window_->Button(id)->State(), ButtonState::Disabled) << id;
    }
    EXPECT_TRUE(boxes_.empty());
}

// Setup moved the viewed unit to another live port while the full view is open: a step from the
// view is dropped (it would close the connection under the frame lock); the view and its
// connection stay as they are.
TEST_F(ViewerLinkTest, AStepFromTheFullViewNeverConnects) {
    Streaming();
    EnterFullView();
    LoopbackPeer moved;
    ASSERT_TRUE(window_->Settings().ModifyUnit(0, u"Depot", u"127.0.0.1",
                                               QString::number(moved.Port()).toStdU16String(),
                                               QString::number(sim_->DataPort()).toStdU16String()));
    window_->Send(WM_USER_FULLVIEW_CHANGE_CAMERA, kStepNextCamera, 0);
    EXPECT_FALSE(moved.Accept(300));
    EXPECT_EQ(window_->SelectedCamera(), 0);
    EXPECT_TRUE(window_->FullViewActive());
    EXPECT_TRUE(window_->LiveConnectionOpen());
    EXPECT_EQ(window_->LiveTransport()->Port, peer_.Port());
}

// A read time-out in the full view: the view goes black, and a frame the unit sends after it
// never paints over the black.
TEST_F(ViewerLinkTest, ALateFrameNeverPaintsOverTheBlackAfterAReadTimeOut) {
    Streaming(600);
    EnterFullView();
    ASSERT_TRUE(WaitUntil([&] { return window_->StatusText() == kLostConnection; }, 3000));
    peer_.Write(FrameEnvelope(320, 240));  // may fail: the viewer has closed the connection
    RunFor(400);
    const QImage memory = window_->Display().Snapshot();
    EXPECT_EQ(test::LitOutsideStrips(memory), 0);
    EXPECT_TRUE(boxes_.empty());
}

// `--screenshot` against a unit that drops after 2 frames: the lost-connection box goes to
// standard error and is taken as answered, and the run ends at its time-out with the reason.
TEST_F(ViewerLinkTest, AScreenshotRunNeverWaitsForAPerson) {
    UnitSimProcess sim({"--name", "Depot", "--fps", "25", "--faults", "drop-after=2"});
    ASSERT_TRUE(sim.Started());
    const std::string path = (dir_.Path() / "Tarncfg.xml").string();
    {
        settings::SettingsStore store(path);
        store.AddUnit(u"Depot", u"127.0.0.1", QString::number(sim.LivePort()).toStdU16String(),
                      QString::number(sim.DataPort()).toStdU16String());
    }
    // Nobody answers boxes here: one left open is closed by the watchdog, and the test fails.
    platform::SetMessageBoxHook({});
    bool leftOpen = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            leftOpen = true;
            w->close();
        }
    });
    watchdog.start(8000);

    ViewerStart start;
    start.settingsPath = path;
    start.unitPosition = 0;
    start.screenshotPath = (dir_.Path() / "shot.png").string();
    start.screenshotFrames = 50;
    start.screenshotTimeoutSeconds = 3;
    testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    const int code = ViewerApp().Run(start);
    const auto took = std::chrono::steady_clock::now() - began;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(code, 1);
    EXPECT_LT(took, 6s);
    EXPECT_NE(err.find("tarnview: Lost Connection: Connection to remote unit 127.0.0.1 was "
                       "unexpectedly disconnected with error code:"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("of 50 pictures within 3 s; no screenshot written"), std::string::npos) << err;
}

// Reconnecting on (the options file): a unit that drops the connection every 10 frames keeps
// showing the same camera, with no box; the status says when the next try comes.
TEST_F(ViewerLinkTest, ReconnectKeepsTheVideoComingAcrossDrops) {
    ReconnectOption(true);
    UnitSimProcess sim({"--name", "Depot", "--fps", "25", "--faults", "drop-after=10"});
    ASSERT_TRUE(sim.Started());
    Open({{"Depot", sim.LivePort(), sim.DataPort()}});
    ASSERT_TRUE(window_->Reconnect());
    SelectPeerUnit();
    window_->Send(platform::kWmCommand, kCameraCommandFirst + 2, 0);
    bool toldWhen = false;
    ASSERT_TRUE(WaitUntil([&] {
        toldWhen = toldWhen || window_->StatusText() == u"Reconnecting in 1 s";
        return window_->Link().ReconnectCount() >= 2 && window_->PresentedPictures() > 0;
    }));
    EXPECT_TRUE(toldWhen);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(window_->CurrentCamera(), 2);
    EXPECT_EQ(window_->SelectedCamera(), 2);
}

// A unit that goes away (a reboot) and comes back on the same ports: the picture comes back with
// no tap, within the schedule's delay of its return (TARN_AWAY_SECONDS sets the absence, 3 s by
// default; the time from the return to the first picture is printed).
TEST_F(ViewerLinkTest, AUnitThatComesBackShowsVideoAgain) {
    ReconnectOption(true);
    const char* awayText = std::getenv("TARN_AWAY_SECONDS");
    const int away = awayText ? std::atoi(awayText) : 3;
    std::vector<std::string> args;
    {
        LoopbackPeer data, live;  // two free ports for the unit's whole life
        args = {"--name", "Depot", "--fps", "25", "--data-port", std::to_string(data.Port()),
                "--live-port", std::to_string(live.Port())};
    }
    auto unit = std::make_unique<UnitSimProcess>(args);
    ASSERT_TRUE(unit->Started());
    Open({{"Depot", unit->LivePort(), unit->DataPort()}});
    SelectPeerUnit();
    ASSERT_TRUE(WaitUntil([&] { return window_->PresentedPictures() > 0; }));

    unit.reset();
    RunFor(away * 1000);
    EXPECT_TRUE(boxes_.empty());
    unit = std::make_unique<UnitSimProcess>(args);
    ASSERT_TRUE(unit->Started());
    const auto back = std::chrono::steady_clock::now();
    const int before = window_->Link().ReconnectCount();
    ASSERT_TRUE(WaitUntil([&] {
        return window_->Link().ReconnectCount() > before && window_->PresentedPictures() > 0;
    }, 17000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - back);
    std::printf("unit away %d s: first picture %lld ms after its return\n", away,
                static_cast<long long>(took.count()));
    // The tries after a loss: 1, 3, 7, 15, 30 s, ... (each delay doubled up to 15 s).
    EXPECT_LT(took, 15s + 2s);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(window_->CurrentCamera(), 0);
}

// In the full view the picture comes back at its size and the view can still step; Stop ends a
// reconnect at once, and no try follows.
TEST_F(ViewerLinkTest, ReconnectInTheFullViewAndStopEndsIt) {
    ReconnectOption(true);
    Streaming();
    EnterFullView();
    peer_.Drop();
    ASSERT_TRUE(WaitUntil([&] { return window_->Link().ReconnectCount() == 1; }, 4000));
    ASSERT_TRUE(peer_.Accept());
    EXPECT_EQ(Requests(Sent()), std::vector<std::string>{"<LiveReq><Command>Add</Command><Camera>0</Camera>"
                                                         "<Width>320</Width><Height>240</Height>"});
    EXPECT_TRUE(window_->FullViewActive());
    EXPECT_TRUE(window_->FullView()->SteppingEnabled());
    EXPECT_TRUE(boxes_.empty());

    window_->Send(WM_USER_CLOSE_FULLVIEW, 0, 0);
    peer_.Drop();
    ASSERT_TRUE(WaitUntil([&] { return window_->Link().Reconnecting(); }, 3000));
    window_->Send(kMsgStopButton, 0, 0);
    EXPECT_FALSE(window_->Link().Reconnecting());
    EXPECT_EQ(window_->StatusText(), kNoCameraConnected);
    RunFor(1500);
    EXPECT_FALSE(peer_.Accept(0));
}

// Setup pauses a reconnect and it goes on with the unit as Setup left it (here: a new live
// port); a loss while Setup runs is tried once it closes; a unit deleted in Setup ends it.
TEST_F(ViewerLinkTest, SetupPausesAReconnectAndItGoesOnWithTheUnitAsLeft) {
    ReconnectOption(true);
    Streaming();
    LoopbackPeer moved;
    peer_.Drop();
    ASSERT_TRUE(WaitUntil([&] { return window_->Link().Reconnecting(); }, 3000));
    test::Watchdog dog;
    test::WhenShown(QStringLiteral("Setup"), [&](platform::MessageWindow& setup) {
        EXPECT_FALSE(window_->Link().Reconnecting());
        window_->Settings().ModifyUnit(0, u"Depot", u"127.0.0.1",
                                       QString::number(moved.Port()).toStdU16String(),
                                       QString::number(sim_->DataPort()).toStdU16String());
        setup.EndDialog(platform::kIdOk);
    });
    window_->Send(kMsgSetupButton, 0, 0);
    ASSERT_TRUE(moved.Accept(4000));
    EXPECT_FALSE(peer_.Accept(100));

    test::WhenShown(QStringLiteral("Setup"), [&](platform::MessageWindow& setup) {
        moved.Drop();
        RunFor(1800);
        EXPECT_FALSE(window_->Link().Reconnecting());
        EXPECT_FALSE(moved.Accept(0));
        setup.EndDialog(platform::kIdOk);
    });
    window_->Send(kMsgSetupButton, 0, 0);
    EXPECT_TRUE(window_->Link().Reconnecting());
    ASSERT_TRUE(moved.Accept(4000));
    // The peer accepts before the window has taken the try's end: drop only a connection the
    // window knows it has.
    ASSERT_TRUE(WaitUntil([&] { return !window_->Link().Reconnecting() && window_->LiveConnectionOpen(); }, 3000));

    moved.Drop();
    ASSERT_TRUE(WaitUntil([&] { return window_->Link().Reconnecting(); }, 3000));
    test::WhenShown(QStringLiteral("Setup"), [&](platform::MessageWindow& setup) {
        window_->Settings().DeleteUnit(0);
        setup.EndDialog(platform::kIdOk);
    });
    window_->Send(kMsgSetupButton, 0, 0);
    EXPECT_FALSE(window_->Link().Reconnecting());
    EXPECT_EQ(window_->CurrentCamera(), -1);
    RunFor(1500);
    EXPECT_FALSE(moved.Accept(0));
}

// A unit deleted in Setup while its video goes on is not tried again when its connection is lost
// afterwards: reconnecting is for the unit the user stays on.
TEST_F(ViewerLinkTest, AUnitDeletedInSetupIsNotReconnectedAfterALoss) {
    ReconnectOption(true);
    Streaming();
    test::Watchdog dog;
    test::WhenShown(QStringLiteral("Setup"), [&](platform::MessageWindow& setup) {
        window_->Settings().DeleteUnit(0);
        setup.EndDialog(platform::kIdOk);
    });
    window_->Send(kMsgSetupButton, 0, 0);
    ASSERT_TRUE(window_->LiveConnectionOpen());
    peer_.Drop();
    ASSERT_TRUE(WaitUntil([&] { return window_->CurrentCamera() == -1; }, 3000));
    EXPECT_FALSE(window_->Link().Reconnecting());
    EXPECT_EQ(window_->StatusText(), kNoCameraConnected);
    EXPECT_TRUE(boxes_.empty());
    RunFor(1500);
    EXPECT_FALSE(peer_.Accept(0));
}

// The Options entry of Setup writes the reconnect switch to tarnview.conf beside the settings
// file (whose bytes stay as they were), and the window takes it when Setup closes.
TEST_F(ViewerLinkTest, TheOptionsEntryOfSetupTurnsReconnectOn) {
    Open({{"Depot", 1, 1}});
    const std::string settingsPath = window_->Settings().FilePath();
    std::ifstream before(settingsPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(window_->Reconnect());
    test::Watchdog dog;
    test::WhenShown(QStringLiteral("Setup"), [&](platform::MessageWindow& setup) {
        test::WhenShown(QStringLiteral("Options"), [&](platform::MessageWindow& options) {
            auto* box = dynamic_cast<OptionsDialog&>(options).ReconnectBox();
            EXPECT_FALSE(box->isChecked());
            box->setChecked(true);
            options.Send(platform::kWmCommand, platform::kIdOk, 0);
        });
        setup.Send(platform::kWmCommand, kSetupOptions, 0);
        setup.EndDialog(platform::kIdOk);
    });
    window_->Send(kMsgSetupButton, 0, 0);
    EXPECT_TRUE(window_->Reconnect());
    EXPECT_TRUE(LoadViewerConfig(ViewerConfigPath(settingsPath)).reconnect);
    std::ifstream after(settingsPath, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), bytes);
}

// The stale mark: the picture exact while it is fresh, a red frame with its age once no picture
// came for 3 s (in the window and in the display memory of the full view), gone with the next
// picture.
TEST_F(ViewerLinkTest, AFrozenPictureGetsTheStaleMarkUntilTheNextPicture) {
    Streaming();
    const QImage fresh = window_->grab().toImage();
    RunFor(500);
    EXPECT_EQ(window_->StaleSeconds(), -1);
    EXPECT_EQ(window_->grab().toImage(), fresh);

    ASSERT_TRUE(WaitUntil([&] { return window_->StaleSeconds() >= 3; }, 5000));
    QImage marked = window_->grab().toImage();
    EXPECT_TRUE(IsStaleRed(marked.pixel(kPictureX + 1, kPictureY + 80)));
    EXPECT_TRUE(IsStaleRed(marked.pixel(kPictureX + 100, kPictureY + kPictureHeight - 2)));
    marked.save(QString::fromStdString(std::string(TARN_BUILD_DIR) + "/stale_mark_window.png"));
    ASSERT_TRUE(WaitUntil([&] { return window_->StaleSeconds() >= 4; }, 3000));  // counting

    Unit(FrameEnvelope(214, 160), false);
    ASSERT_TRUE(WaitUntil([&] { return window_->StaleSeconds() == -1; }, 2000));
    RunFor(100);
    EXPECT_EQ(window_->grab().toImage(), fresh);

    EnterFullView();
    ASSERT_TRUE(WaitUntil([&] { return window_->StaleSeconds() >= 3; }, 5000));
    RunFor(50);
    const QImage memory = window_->Display().Snapshot();
    memory.save(QString::fromStdString(std::string(TARN_BUILD_DIR) + "/stale_mark_full_view.png"));
    EXPECT_TRUE(IsStaleRed(memory.pixel(120, 318)));
    Unit(FrameEnvelope(320, 240), false);
    ASSERT_TRUE(WaitUntil([&] { return window_->StaleSeconds() == -1; }, 2000));
    ASSERT_TRUE(WaitUntil([&] { return !IsStaleRed(window_->Display().Snapshot().pixel(120, 318)); }, 2000));
}

}  // namespace
}  // namespace tarn::ui
