// MainViewerWindow against a unit: tarn-unitsim, or a test peer playing the unit's live port where
// the exact bytes the window sends matter. The road of one typical action down to the pixels of
// the window, the cameras menu and the steps, Stop, PTZ mode and its keys, the failures (no unit,
// a lost connection), two units behind one address, the buttons through the lifecycle, the
// start-up login, Setup through its dialogs, and a settings file that cannot be read.
#include "ui/main_viewer_window.h"

#include "net/envelope.h"
#include "net/tcp_client.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/power.h"
#include "platform/socket_errors.h"
#include "settings/settings_store.h"
#include "tests/platform/qt_app.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/unitsim_process.h"
#include "tests/ui/dialogs/dialog_harness.h"
#include "tests/ui/viewer_fixture.h"
#include "tools/unitsim/scene.h"
#include "tools/unitsim/unit_server.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/delete_unit_dialog.h"
#include "ui/dialogs/login_dialog.h"
#include "ui/dialogs/setup_dialog.h"
#include "ui/dialogs/unit_dialog.h"
#include "ui/dialogs/units_list_dialog.h"
#include "video/colour_convert.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarn::ui {
namespace {

using platform::PopupMenu;
using test::Envelope;
using test::LoopbackPeer;
using test::Payloads;
using test::RunFor;
using test::UnitSimProcess;
using test::WaitUntil;

// A control of the dialog that a modal run shows.
QWidget* ItemOf(platform::MessageWindow& dialog, int id) {
    return dynamic_cast<DeviceDialog&>(dialog).Item(id);
}

char Letter(ButtonState s) {
    return s == ButtonState::Normal ? 'N' : s == ButtonState::Pressed ? 'P' : 'D';
}

class MainViewerWindowTest : public test::ViewerFixture {
protected:
    // The Units button, then the menu item at `position`, as the user does it.
    void ChooseUnit(int position) {
        menuChoice_ = kUnitCommandFirst + static_cast<uint32_t>(position);
        QTest::mouseClick(window_->Button(kUnitsButton), Qt::LeftButton);
        // The button's message opens the menu, whose command is posted in turn; both are handled
        // here, so the selection (handshake included) is over when this returns.
        QCoreApplication::sendPostedEvents(window_.get());
        QCoreApplication::sendPostedEvents(window_.get());
    }

    std::string States() const {
        std::string s;
        for (int i = 0; i < kButtonCount; ++i)
            s += Letter(window_->Button(static_cast<ButtonId>(i))->State());
        return s;
    }

    bool Pictures(int n) {
        return WaitUntil([&] { return window_->PresentedPictures() >= n; });
    }
};

// Units button -> menu at (36, 32) -> handshake -> live video; the picture in the window is the
// decoded frame converted, pixel for pixel, all 214 columns in the picture buffer.
TEST_F(MainViewerWindowTest, TheRoadOfOneActionShowsTheDecodedFrame) {
    UnitSimProcess sim({"--name", "Depot", "--ptz", "0"});
    ASSERT_TRUE(sim.Started());
    MainViewerWindow& w = Open({{"Other", 1, 1}, {"Depot", sim.LivePort(), sim.DataPort()}});
    EXPECT_EQ(w.StatusText(), kNoCameraConnected);
    EXPECT_EQ(w.PictureHeaderWidth(), 214);

    ChooseUnit(1);
    ASSERT_TRUE(Pictures(3));
    ASSERT_EQ(menuPoints_.size(), 1u);
    EXPECT_EQ(menuPoints_[0], QPoint(36, 32));
    EXPECT_EQ(menuItems_, (std::vector<std::string>{"Other", "Depot"}));
    EXPECT_TRUE(w.UnitsMenu()->IsChecked(1));
    EXPECT_EQ(w.StatusText(), u"Depot:Front Gate");
    EXPECT_EQ(w.CurrentCamera(), 0);
    EXPECT_EQ(w.LiveAddress(), u"127.0.0.1");
    EXPECT_EQ(w.LiveTransport()->Port, sim.LivePort());
    EXPECT_EQ(w.PictureHeaderWidth(), 224);
    ASSERT_TRUE(WaitUntil([&] { return w.Button(kPtzButton)->State() == ButtonState::Normal; }));

    // The frame lock keeps the receive thread from presenting another picture meanwhile; the
    // window thread takes it again (re-entrant) for the paint of the grab.
    std::lock_guard lock(w.FrameLock());
    const video::FrameDecoder* decoder = w.Path().Parameters().decoder.get();
    ASSERT_NE(decoder, nullptr);
    std::vector<uint8_t> expected(size_t{kPictureStride} * kPictureHeight);
    video::ConvertToBgr24(video::MakeConvertJob(*decoder, kPictureWidth, kPictureHeight,
                                                expected.data(), kPictureStride));
    const std::vector<uint8_t> buffer = w.CopyPicture();
    const QImage grab = w.grab().toImage();
    ASSERT_EQ(grab.size(), QSize(240, 320));
    int bufferMismatches = 0, screenMismatches = 0;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const uint8_t* e = &expected[static_cast<size_t>(y) * kPictureStride + x * 3];
            const uint8_t* b = &buffer[static_cast<size_t>(y) * kPictureStride + x * 3];
            bufferMismatches += std::memcmp(e, b, 3) != 0;
            if (kPictureX + x < grab.width()) {
                const QRgb p = grab.pixel(kPictureX + x, y);
                screenMismatches += qBlue(p) != e[0] || qGreen(p) != e[1] || qRed(p) != e[2];
            }
        }
    }
    EXPECT_EQ(bufferMismatches, 0);
    EXPECT_EQ(screenMismatches, 0);
    // The last column is the picture's, not left black.
    const uint8_t* last = &buffer[213 * 3];
    EXPECT_NE(last[0] | last[1] | last[2], 0);
    grab.save(QStringLiteral(TARN_BUILD_DIR "/main_window_live.png"));
}

// Cameras menu at (36, 60), then the steps over 16 positions whatever the unit has.
TEST_F(MainViewerWindowTest, CamerasMenuAndStepsWrapOverSixteenPositions) {
    UnitSimProcess sim({"--name", "Depot", "--cameras", "4"});
    ASSERT_TRUE(sim.Started());
    MainViewerWindow& w = Open({{"Depot", sim.LivePort(), sim.DataPort()}});
    ChooseUnit(0);
    ASSERT_TRUE(Pictures(1));

    menuChoice_ = kCameraCommandFirst + 2;
    w.Send(kMsgCamerasButton, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(menuPoints_.back(), QPoint(36, 60));
    EXPECT_EQ(menuItems_, (std::vector<std::string>{"Front Gate", "Yard", "Loading Dock", "Lobby"}));

    const struct {
        const char* what;
        uint32_t message;  // a button's message, or 0 for the menu command above
        int position;
        const char16_t* status;
        bool video;        // a camera there sends pictures
    } steps[] = {
        {"menu: camera 2", 0, 2, u"Depot:Loading Dock", true},
        {"next", kMsgNextCameraButton, 3, u"Depot:Lobby", true},
        {"next: a position without a camera", kMsgNextCameraButton, 4, u"Depot:", false},
        {"previous", kMsgPreviousCameraButton, 3, u"Depot:Lobby", true},
        {"menu: camera 0", 0, 0, u"Depot:Front Gate", true},
        {"previous from 0", kMsgPreviousCameraButton, 15, u"Depot:", false},
        {"next from 15", kMsgNextCameraButton, 0, u"Depot:Front Gate", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.message == 0)
            w.PostCommand(kCameraCommandFirst + static_cast<uint32_t>(s.position));
        else
            w.Post(s.message, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return w.SelectedCamera() == s.position; }));
        EXPECT_EQ(w.StatusText(), s.status);
        EXPECT_EQ(w.CurrentCamera(), s.position);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(w.CamerasMenu()->IsChecked(i), i == s.position) << i;
        if (s.video)
            EXPECT_TRUE(Pictures(2));
        else
            EXPECT_EQ(w.PresentedPictures(), 0);
    }
    EXPECT_EQ(w.LiveTransport()->Port, sim.LivePort());
}

TEST_F(MainViewerWindowTest, StopEndsTheStreamAndClearsThePicture) {
    UnitSimProcess sim({"--name", "Depot"});
    ASSERT_TRUE(sim.Started());
    MainViewerWindow& w = Open({{"Depot", sim.LivePort(), sim.DataPort()}});
    ChooseUnit(0);
    ASSERT_TRUE(Pictures(2));
    ASSERT_TRUE(WaitUntil([&] { return w.Button(kStopButton)->State() == ButtonState::Normal; }));

    QTest::mouseClick(w.Button(kStopButton), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return w.CurrentCamera() == -1; }));
    EXPECT_EQ(w.StatusText(), kNoCameraConnected);
    EXPECT_FALSE(w.CamerasMenu()->IsChecked(0));
    RunFor(300);  // frames already on their way are dropped: the stream has no decoder now
    const int shown = w.PresentedPictures();
    const std::vector<uint8_t> picture = w.CopyPicture();
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint8_t b) { return b == 0; }));
    RunFor(500);
    EXPECT_EQ(w.PresentedPictures(), shown);
    EXPECT_TRUE(w.LiveConnectionOpen());  // the connection stays for the next camera
}

TEST_F(MainViewerWindowTest, ConnectFailWhenTheUnitDoesNotAnswer) {
    unsigned closedPort;
    {
        LoopbackPeer gone;
        closedPort = gone.Port();
    }
    MainViewerWindow& w = Open({{"Nowhere", closedPort, closedPort}});
    ChooseUnit(0);
    ASSERT_TRUE(WaitUntil([&] { return w.StatusText() == kConnectFail; }));
    EXPECT_EQ(States(), "NDDNNDDDD");
    EXPECT_FALSE(w.LiveConnectionOpen());
    EXPECT_TRUE(boxes_.empty());
}

// The handshake's wait keeps the window's events flowing; a second unit selection that arrives
// meanwhile must not start a handshake of its own (it would close the waiting one's connection).
TEST_F(MainViewerWindowTest, NoSecondHandshakeWhileOneWaits) {
    LoopbackPeer silentUnit;  // accepts the data connection and never answers
    MainViewerWindow& w = Open({{"Mute", silentUnit.Port(), silentUnit.Port()}}, 10000, 1000);
    bool secondPosted = false;
    QTimer::singleShot(300, [&] {
        secondPosted = w.Session().Fetching();
        w.PostCommand(kUnitCommandFirst);
    });
    std::u16string statusMeanwhile;
    QTimer::singleShot(600, [&] { statusMeanwhile = w.StatusText(); });
    w.PostCommand(kUnitCommandFirst);
    ASSERT_TRUE(WaitUntil([&] { return w.StatusText() == kConnectFail; }));
    EXPECT_TRUE(secondPosted) << "the second selection came after the wait";
    EXPECT_EQ(statusMeanwhile, u"Mute") << "the second selection ended the first one's wait";
    RunFor(200);
    EXPECT_TRUE(silentUnit.Accept(100));
    EXPECT_FALSE(silentUnit.Accept(300)) << "a second handshake connected";
}

// Two units behind one address: the second has its own live port, so its own video.
TEST_F(MainViewerWindowTest, TwoUnitsOnOneAddressEachShowTheirOwnVideo) {
    UnitSimProcess first({"--name", "North", "--cameras", "2"});
    UnitSimProcess second({"--name", "South", "--cameras", "3"});
    ASSERT_TRUE(first.Started() && second.Started());
    MainViewerWindow& w = Open({{"North", first.LivePort(), first.DataPort()},
                                {"South", second.LivePort(), second.DataPort()}});
    ChooseUnit(0);
    ASSERT_TRUE(Pictures(2));
    EXPECT_EQ(w.LiveTransport()->Port, first.LivePort());
    EXPECT_EQ(w.Session().SystemName(), u"North");

    ChooseUnit(1);
    ASSERT_TRUE(WaitUntil([&] { return w.LiveTransport()->Port == second.LivePort(); }));
    ASSERT_TRUE(Pictures(2));
    EXPECT_EQ(w.Session().SystemName(), u"South");
    EXPECT_EQ(w.CamerasMenu()->ItemCount(), 3);
    EXPECT_FALSE(w.UnitsMenu()->IsChecked(0));
    EXPECT_TRUE(w.UnitsMenu()->IsChecked(1));

    // And back: the first unit's video again, on the first unit's port.
    ChooseUnit(0);
    ASSERT_TRUE(WaitUntil([&] { return w.LiveTransport()->Port == first.LivePort(); }));
    EXPECT_TRUE(Pictures(2));
}

// A lost connection shows one box, from the window thread, for the whole live connection: a
// dropped connection and a silent one (whose read time-out repeats) alike.
TEST_F(MainViewerWindowTest, ALostConnectionShowsOneBox) {
    const struct {
        const char* fault;
        uint32_t code;
        std::u16string text;
    } cases[] = {
        {"drop-after=5", platform::kWsaEconnreset, net::TcpClient::SocketErrorText(platform::kWsaEconnreset)},
        {"silence=3", 0, u"The socket timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        boxes_.clear();
        UnitSimProcess sim({"--name", "Depot", "--fps", "25", "--faults", c.fault});
        ASSERT_TRUE(sim.Started());
        MainViewerWindow& w = Open({{"Depot", sim.LivePort(), sim.DataPort()}}, 400);
        ChooseUnit(0);
        ASSERT_TRUE(WaitUntil([&] { return !boxes_.empty(); }));
        RunFor(1500);  // several more read time-outs for the silent one
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], "Lost Connection: Connection to remote unit 127.0.0.1 was unexpectedly "
                             "disconnected with error code:" +
                                 std::to_string(c.code) + " " + QString::fromStdU16String(c.text).toStdString());
        EXPECT_EQ(w.StatusText(), kLostConnection);
        EXPECT_TRUE(w.LiveAddress().empty());
        EXPECT_FALSE(w.UnitsMenu()->IsChecked(0));
        EXPECT_EQ(w.SelectedUnit(), 0);
        EXPECT_FALSE(w.VideoFlowing() && c.code != 0);
        EXPECT_EQ(States(), "NDDNNDDDD");

        // The next selection connects again.
        ChooseUnit(0);
        EXPECT_TRUE(Pictures(1));
        window_.reset();
    }
}

// A fast stream while the window switches cameras and units and one unit keeps dropping the
// connection: the receive threads write the picture while the window paints, reconnects and
// stops streams. Under ThreadSanitizer this is the check that nothing is shared unguarded.
TEST_F(MainViewerWindowTest, SwitchesAndDropsUnderAFastStream) {
    UnitSimProcess steady({"--name", "Steady", "--fps", "0"});
    UnitSimProcess dropping({"--name", "Dropping", "--fps", "0", "--faults", "drop-after=20"});
    ASSERT_TRUE(steady.Started() && dropping.Started());
    MainViewerWindow& w = Open({{"Steady", steady.LivePort(), steady.DataPort()},
                                {"Dropping", dropping.LivePort(), dropping.DataPort()}});
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ChooseUnit(round % 2);
        ASSERT_TRUE(WaitUntil([&] { return w.CurrentCamera() == 0; }));
        for (uint32_t message : {kMsgNextCameraButton, kMsgNextCameraButton, kMsgPreviousCameraButton}) {
            RunFor(60);
            w.Send(message, 0, 0);
            w.repaint();
        }
        RunFor(100);
    }
    ChooseUnit(0);
    EXPECT_TRUE(Pictures(5));
    EXPECT_EQ(w.LiveTransport()->Port, steady.LivePort());
    // The dropping unit's losses, each told with its address (one box per connection).
    for (const std::string& box : boxes_)
        EXPECT_EQ(box.rfind("Lost Connection: Connection to remote unit 127.0.0.1 was", 0), 0u) << box;
}

// A unit that sends as fast as the window decodes keeps the frame lock taken nearly all the time.
// The window thread's own takes of it (each paint, each command) still come before the next
// frame: they wait for the frame in progress, not for many.
TEST_F(MainViewerWindowTest, AFastStreamDoesNotKeepTheWindowThreadFromThePicture) {
    unitsim::SimOptions options;
    options.dataPort = 0;
    options.livePort = 0;
    options.fps = 0;
    options.replay = unitsim::SceneKeyPictures(214, 160, 70, 8);
    unitsim::UnitServer unit(options);
    std::string error;
    ASSERT_TRUE(unit.Start(error)) << error;
    MainViewerWindow& w = Open({{"Fast", unit.LivePort(), unit.DataPort()}});
    ChooseUnit(0);
    ASSERT_TRUE(Pictures(100));
    std::vector<int> framesWhileWaiting;
    for (int i = 0; i < 50; ++i) {
        const int before = w.PresentedPictures();
        (void)w.CopyPicture();
        framesWhileWaiting.push_back(w.PresentedPictures() - before);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string all;
    for (int n : framesWhileWaiting)
        all += std::to_string(n) + " ";
    std::sort(framesWhileWaiting.begin(), framesWhileWaiting.end());
    EXPECT_LE(framesWhileWaiting[framesWhileWaiting.size() / 2], 1) << all;
    window_.reset();
    unit.Stop();
}

// The unit's live port played by the test: what the window sends for the PTZ button and the keys,
// byte for byte, and the button states through the lifecycle.
class LivePeerTest : public test::ViewerPeerFixture {
protected:
    // Selects the unit whose live port is the peer's and takes the connection.
    void Connect() {
        const std::vector<std::string> sent = ConnectPeer();
        // The authentication text is made from the time at start, so only its place is known.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].substr(0, sent[0].find("<Authentication>")),
                  "<LiveReq><Command>Add</Command><Camera>0</Camera><Width>214</Width>"
                  "<Height>160</Height><Qual>70</Qual><Luma>100</Luma><Chroma>100</Chroma>");
        EXPECT_TRUE(sent[0].ends_with("</Authentication></LiveReq>")) << sent[0];
    }

    std::string States() const {
        std::string s;
        for (int i = 0; i < kButtonCount; ++i)
            s += Letter(window_->Button(static_cast<ButtonId>(i))->State());
        return s;
    }
};

std::string Move(const char* name, const char* action, int speed) {
    return std::string("<CamCtrl><Command Name = \"") + name + "\"><SessionID>17</SessionID><Action>" +
           action + "</Action><Speed>" + std::to_string(speed) + "</Speed></Command></CamCtrl>";
}

TEST_F(LivePeerTest, PtzModeAndTheKeysSendTheExactMovements) {
    Connect();
    Unit("<CamInfo><Camera>0</Camera><Type>PTZ</Type></CamInfo>");
    ASSERT_TRUE(WaitUntil([&] { return window_->Button(kPtzButton)->State() == ButtonState::Normal; }));

    QTest::mouseClick(window_->Button(kPtzButton), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          "<CamCtrl><Command Name = \"Session\"><Action>Start</Action><Camera>0</Camera>"
                          "</Command></CamCtrl>"}));
    Unit("<CamCtrlEvent Name = \"BeginSessionSuccess\"><SessionID>17</SessionID></CamCtrlEvent>");
    ASSERT_TRUE(WaitUntil([&] { return window_->PtzSessionId() == 17; }));
    EXPECT_TRUE(window_->PtzMode());
    EXPECT_EQ(window_->Button(kPtzButton)->State(), ButtonState::Pressed);

    QWidget* w = window_.get();
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> sent;
    } steps[] = {
        {"up", [&] { QTest::keyPress(w, Qt::Key_Up); }, {Move("TiltUp", "Start", 24)}},
        {"down while up is held", [&] { QTest::keyPress(w, Qt::Key_Down); }, {}},
        {"down let go: stops the tilt", [&] { QTest::keyRelease(w, Qt::Key_Down); },
         {Move("TiltDown", "Stop", 24)}},
        {"up let go: nothing is tilting", [&] { QTest::keyRelease(w, Qt::Key_Up); }, {}},
        {"right", [&] { QTest::keyPress(w, Qt::Key_Right); }, {Move("PanRight", "Start", 24)}},
        {"left while right is held", [&] { QTest::keyPress(w, Qt::Key_Left); }, {}},
        {"right let go", [&] { QTest::keyRelease(w, Qt::Key_Right); }, {Move("PanRight", "Stop", 24)}},
        {"left let go", [&] { QTest::keyRelease(w, Qt::Key_Left); }, {}},
        {"A", [&] { QTest::keyPress(w, Qt::Key_A); }, {Move("ZoomIn", "Start", 0)}},
        {"A let go", [&] { QTest::keyRelease(w, Qt::Key_A); }, {Move("ZoomIn", "Stop", 0)}},
        {"B", [&] { QTest::keyPress(w, Qt::Key_B); }, {Move("ZoomOut", "Start", 0)}},
        {"B let go", [&] { QTest::keyRelease(w, Qt::Key_B); }, {Move("ZoomOut", "Stop", 0)}},
        // A held key whose key-up goes elsewhere: the window stops it when it loses the focus.
        {"left held", [&] { QTest::keyPress(w, Qt::Key_Left); }, {Move("PanLeft", "Start", 24)}},
        {"focus lost", [&] { window_->Send(platform::kWmActivate, platform::kWaInactive, 0); },
         {Move("PanLeft", "Stop", 24)}},
        {"left let go elsewhere", [&] { QTest::keyRelease(w, Qt::Key_Left); }, {}},
        {"up held", [&] { QTest::keyPress(w, Qt::Key_Up); }, {Move("TiltUp", "Start", 24)}},
        {"PTZ off: every movement stops, then the session",
         [&] { QTest::mouseClick(window_->Button(kPtzButton), Qt::LeftButton); },
         {Move("TiltUp", "Stop", 24), Move("TiltDown", "Stop", 24), Move("ZoomIn", "Stop", 0),
          Move("ZoomOut", "Stop", 0),
          "<CamCtrl><Command Name = \"Session\"><Action>Stop</Action><SessionID>17</SessionID>"
          "</Command></CamCtrl>"}},
        {"keys without PTZ mode", [&] { QTest::keyRelease(w, Qt::Key_Up); QTest::keyClick(w, Qt::Key_A); }, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(Sent(), s.sent);
    }
    EXPECT_FALSE(window_->PtzMode());
    EXPECT_EQ(window_->PtzSessionId(), 0u);
    EXPECT_EQ(window_->Button(kPtzButton)->State(), ButtonState::Normal);
}

// Every state of the window's lifecycle and the nine buttons in it, in the order the window makes
// them: Units, Cameras, Full View, Setup, About, Stop, PTZ, Previous, Next.
TEST_F(LivePeerTest, ButtonStatesThroughTheLifecycle) {
    {
        MainViewerWindow& empty = Open({});
        EXPECT_EQ(States(), "DDDNNDDDD") << "no unit configured";
        EXPECT_EQ(empty.StatusText(), kNoCameraConnected);
        window_.reset();
    }
    Open({{kPeerUnit, peer_.Port(), sim_->DataPort()}});
    const struct {
        const char* state;
        std::function<void()> act;
        std::function<bool()> reached;
        const char* buttons;
    } lifecycle[] = {
        {"no unit selected", [] {}, [] { return true; }, "NDDNNDDDD"},
        {"waiting for the unit", [&] { SelectPeerUnit(); },
         [&] { return window_->CurrentCamera() == 0; }, "NDDNNDDDD"},
        {"video, camera without PTZ",
         [&] {
             ASSERT_TRUE(peer_.Accept());
             Unit("<CamInfo><Camera>0</Camera></CamInfo>");
         },
         [&] { return window_->Button(kStopButton)->State() == ButtonState::Normal; }, "NNNNNNDNN"},
        {"video, PTZ camera", [&] { Unit("<CamInfo><Type>1</Type></CamInfo>"); },
         [&] { return window_->Button(kPtzButton)->State() == ButtonState::Normal; }, "NNNNNNNNN"},
        {"PTZ mode",
         [&] {
             window_->Send(kMsgPtzButton, 0, 0);
             Unit("<CamCtrlEvent Name = \"BeginSessionSuccess\"><SessionID>3</SessionID></CamCtrlEvent>");
         },
         [&] { return window_->PtzSessionId() == 3; }, "NNNNNNPNN"},
        {"session ended by the unit",
         [&] { Unit("<CamCtrlEvent Name = \"SessionTerminated\"></CamCtrlEvent>"); },
         [&] { return window_->PtzSessionId() == 0; }, "NNNNNNNNN"},
        {"stopped", [&] { window_->Send(kMsgStopButton, 0, 0); },
         [&] { return window_->CurrentCamera() == -1; }, "NNDNNDDDD"},
        {"next camera: waiting again", [&] { window_->Send(kMsgNextCameraButton, 0, 0); },
         [&] { return window_->CurrentCamera() == 1; }, "NNDNNDDDD"},
        {"lost connection", [&] { peer_.Drop(); },
         [&] { return window_->StatusText() == kLostConnection; }, "NDDNNDDDD"},
    };
    for (const auto& s : lifecycle) {
        SCOPED_TRACE(s.state);
        s.act();
        ASSERT_TRUE(WaitUntil(s.reached));
        EXPECT_EQ(States(), s.buttons);
    }
    EXPECT_EQ(boxes_.size(), 1u);
}

// Setup through its dialogs: a unit added in the units list enables the Units button and appears
// in the menu (the selected one still checked), and is in the file; the last unit deleted
// disables the Units button and the video buttons.
TEST_F(MainViewerWindowTest, SetupChangesTheUnitsMenu) {
    MainViewerWindow& w = Open({{"First", 1, 1}});
    ChooseUnit(0);
    ASSERT_EQ(w.StatusText(), kConnectFail);
    test::Watchdog dog;

    // Runs Setup, opens the units list in it and runs `steps` there.
    auto inUnitsList = [&](const std::function<void(platform::MessageWindow&)>& steps) {
        bool listShown = false;
        test::WhenShown(QStringLiteral("Setup"), [&](platform::MessageWindow& setup) {
            test::WhenShown(QStringLiteral("Corvane Units"), [&](platform::MessageWindow& list) {
                listShown = true;
                steps(list);
                test::Tap(list.OkButton());
            });
            test::Tap(ItemOf(setup, kSetupUnits));
            test::Tap(setup.OkButton());
        });
        w.Send(kMsgSetupButton, 0, 0);
        EXPECT_TRUE(listShown);
    };

    inUnitsList([&](platform::MessageWindow& list) {
        test::WhenShown(QStringLiteral("Add Corvane Unit"), [&](platform::MessageWindow& add) {
            test::Type(ItemOf(add, kUnitName), QStringLiteral("Second"));
            test::Type(ItemOf(add, kUnitAddress), QStringLiteral("10.0.0.2"));
            test::Tap(add.OkButton());
        });
        test::Tap(ItemOf(list, kUnitsAdd));
    });
    EXPECT_EQ(w.Button(kUnitsButton)->State(), ButtonState::Normal);
    ASSERT_EQ(w.UnitsMenu()->ItemCount(), 2);
    EXPECT_EQ(w.UnitsMenu()->ItemText(1), QStringLiteral("Second"));
    EXPECT_EQ(w.UnitsMenu()->ItemCommand(1), kUnitCommandFirst + 1);
    EXPECT_TRUE(w.UnitsMenu()->IsChecked(0));  // the selected position stays checked
    EXPECT_FALSE(w.UnitsMenu()->IsChecked(1));
    EXPECT_NE(test::ReadFileBytes(w.Settings().FilePath()).find("<Name>Second</Name>"), std::string::npos);

    inUnitsList([&](platform::MessageWindow& list) {
        for (int i = 0; i < 2; ++i) {
            test::WhenShown(QStringLiteral("Delete Corvane Unit"), [&](platform::MessageWindow& confirm) {
                test::Tap(ItemOf(confirm, kDeleteYes));
            });
            test::Tap(ItemOf(list, kUnitsDelete));
        }
    });
    EXPECT_EQ(w.Settings().UnitCount(), 0);
    EXPECT_EQ(States(), "DDDNNDDDD");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The About button shows the About box over the window, which stays as it was.
TEST_F(MainViewerWindowTest, AboutButtonShowsTheAboutBox) {
    MainViewerWindow& w = Open({{"First", 1, 1}});
    test::Watchdog dog;
    QString version;
    test::WhenShown(QStringLiteral("About"), [&](platform::MessageWindow& about) {
        version = qobject_cast<QLabel*>(ItemOf(about, kAboutVersion))->text();
        test::Press(about, Qt::Key_Return);
    });
    QTest::mouseClick(w.Button(kAboutButton), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(&w);
    EXPECT_EQ(version, QStringLiteral("Version 1.0.0.3"));
    EXPECT_EQ(States(), "NDDNNDDDD");
    EXPECT_EQ(w.StatusText(), kNoCameraConnected);
}

// A settings file the viewer cannot read (here a folder in its place) is said once at start, in
// a box before anything else; a change made in Setup then cannot be saved, and the user is told
// so once when Setup closes. The file is never written over.
TEST_F(MainViewerWindowTest, AnUnreadableSettingsFileIsToldAndNeverWritten) {
    const std::filesystem::path folder = dir_.Path() / "Tarncfg.xml";
    std::filesystem::create_directory(folder);
    std::filesystem::path inside = folder / "keep";
    { std::ofstream(inside) << "x"; }
    {
        MainViewerWindow::Options options;
        options.settingsPath = folder.string();
        MainViewerWindow w(options);
        test::Watchdog dog;
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0], "Tarnview: " + QString::fromStdU16String(w.Settings().LoadMessage()).toStdString());
            EXPECT_NE(boxes_[0].find(folder.string()), std::string::npos);
            EXPECT_TRUE(w.isVisible()) << "the viewer goes on";
            boxes_.clear();

            test::WhenShown(QStringLiteral("Setup"), [&](platform::MessageWindow& setup) {
                test::WhenShown(QStringLiteral("Corvane Units"), [&](platform::MessageWindow& list) {
                    test::WhenShown(QStringLiteral("Add Corvane Unit"), [&](platform::MessageWindow& add) {
                        test::Type(ItemOf(add, kUnitName), QStringLiteral("Depot"));
                        test::Type(ItemOf(add, kUnitAddress), QStringLiteral("10.0.0.9"));
                        test::Tap(add.OkButton());
                    });
                    test::Tap(ItemOf(list, kUnitsAdd));
                    test::Tap(list.OkButton());
                });
                test::Tap(ItemOf(setup, kSetupUnits));
                test::Tap(setup.OkButton());
            });
            w.Send(kMsgSetupButton, 0, 0);
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0], "Tarnview: " + QString::fromStdU16String(w.Settings().SaveMessage()).toStdString());
            // What was added is there for this run: the units menu follows it.
            EXPECT_EQ(w.Button(kUnitsButton)->State(), ButtonState::Normal);

            // Setup again without a change: nothing more is said.
            test::WhenShown(QStringLiteral("Setup"), [&](platform::MessageWindow& setup) {
                test::Tap(setup.OkButton());
            });
            w.Send(kMsgSetupButton, 0, 0);
            EXPECT_EQ(boxes_.size(), 1u);
            w.EndDialog(platform::kIdOk);
        });
        EXPECT_EQ(w.RunModal(), platform::kIdOk);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(test::ReadFileBytes(inside.string()), "x");
}

// The idle keep-alive: no timer without time-outs; otherwise timer 100 whose expiry resets the
// system's idle timer through message 0x401.
TEST_F(MainViewerWindowTest, IdleKeepAliveTimer) {
    const struct {
        const char* timeouts;
        bool timer;
    } cases[] = {{"0,0,0", false}, {"60,0,0", true}, {"60,30,0", true}, {"0,30,20", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeouts);
        setenv("TARNVIEW_IDLE_TIMEOUTS", c.timeouts, 1);
        MainViewerWindow& w = Open({});
        EXPECT_EQ(w.HasTimer(kIdleTimerId), c.timer);
        const int resets = platform::Power::ResetCount();
        w.Send(platform::kWmTimer, kIdleTimerId, 0);
        RunFor(20);
        EXPECT_EQ(platform::Power::ResetCount(), resets + 1);
        window_.reset();
    }
    unsetenv("TARNVIEW_IDLE_TIMEOUTS");
}

// A start-up with each password type through the viewer: the right entry opens the viewer, a
// wrong one keeps the login open with its box, and Cancel ends the program before any button is
// made, with the settings file's bytes as they were.
TEST_F(MainViewerWindowTest, StartUpWithEachPasswordType) {
    using Steps = std::function<void(platform::MessageWindow&)>;
    auto pin = [](const char* digits) -> Steps {
        return [digits](platform::MessageWindow& login) {
            test::Type(ItemOf(login, kLoginPin), QString::fromLatin1(digits));
            test::Press(login, Qt::Key_Return);
        };
    };
    auto advanced = [](const char* user, const char* password) -> Steps {
        return [user, password](platform::MessageWindow& login) {
            test::Type(ItemOf(login, kLoginUser), QString::fromLatin1(user));
            test::Type(ItemOf(login, kLoginDomain), QStringLiteral("HQ"));
            test::Type(ItemOf(login, kLoginPassword), QString::fromLatin1(password));
            test::Press(login, Qt::Key_Return);
        };
    };
    const struct {
        const char* name;
        int type;
        Steps wrong;  // empty: nothing to get wrong
        Steps right;
        std::string wrongBox;
    } cases[] = {
        {"no password", settings::NoPassword, {}, {}, ""},
        {"PIN", settings::SimplePassword, pin("4321"), pin("1234"), "Login error: Pin number incorrect"},
        {"advanced", settings::AdvancedPassword, advanced("ann", "s3cret"), advanced("Ann", "s3cret"),
         "Login error: Username, password or domain incorrect"},
    };
    const std::string path = (dir_.Path() / "Tarncfg.xml").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        {
            settings::SettingsStore store(path);
            store.AddUnit(u"Depot", u"127.0.0.1", u"5001", u"5000");
            settings::SecurityInfo security;
            security.Type = c.type;
            security.User = u"Ann";
            security.Domain = u"HQ";
            security.Password = c.type == settings::SimplePassword ? u"1234" : u"s3cret";
            store.SetSecurity(security);
        }
        const std::string stored = test::ReadFileBytes(path);

        // One start: the steps in the login (if it shows), then whether the viewer opened.
        auto start = [&](const Steps& steps, bool cancelAfter, int expectedResult) {
            boxes_.clear();
            MainViewerWindow::Options options;
            options.settingsPath = path;
            auto w = std::make_unique<MainViewerWindow>(options);
            test::Watchdog dog;
            bool loginShown = false, stayedOpen = false, viewerShown = false;
            if (c.type != settings::NoPassword) {
                test::WhenShown(QStringLiteral("Login"), [&](platform::MessageWindow& login) {
                    loginShown = true;
                    steps(login);
                    stayedOpen = login.isVisible();
                    if (cancelAfter && stayedOpen)
                        test::Tap(ItemOf(login, kLoginCancel));
                });
            }
            QTimer viewer;
            QObject::connect(&viewer, &QTimer::timeout, [&] {
                if (w->isVisible() && w->IsRunningModal()) {
                    viewerShown = true;
                    w->EndDialog(platform::kIdOk);
                }
            });
            viewer.start(20);
            EXPECT_EQ(w->RunModal(), expectedResult);
            EXPECT_EQ(loginShown, c.type != settings::NoPassword);
            EXPECT_EQ(viewerShown, expectedResult == platform::kIdOk);
            EXPECT_EQ(w->Button(kUnitsButton) != nullptr, expectedResult == platform::kIdOk);
            w.reset();
            return stayedOpen;
        };

        if (c.wrong) {
            EXPECT_TRUE(start(c.wrong, true, platform::kIdCancel)) << "a wrong entry closed the login";
            EXPECT_EQ(boxes_, std::vector<std::string>{c.wrongBox});
            EXPECT_EQ(test::ReadFileBytes(path), stored);
            // Cancel straight away.
            start([](platform::MessageWindow&) {}, true, platform::kIdCancel);
            EXPECT_EQ(test::ReadFileBytes(path), stored);
        }
        start(c.right ? c.right : Steps([](platform::MessageWindow&) {}), false, platform::kIdOk);
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    }
}

}  // namespace
}  // namespace tarn::ui
