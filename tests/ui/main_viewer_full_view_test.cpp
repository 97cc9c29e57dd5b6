// The main window with the full-screen view: entering and leaving it restart the stream at the
// other size (as the unit receives it), a picture drawn in full view read back from display
// memory and from the view's window, the steps from the view, the unit's camera status and
// session events while it is open, the lost connection in it (black, no box), a held key let go
// when the window hides, and the screenshot of the full view through ViewerApp. The last test runs
// frames into display memory while the window thread enters, leaves and steps (label "threads",
// so the ThreadSanitizer run takes it).
#include "ui/main_viewer_window.h"

#include "net/envelope.h"
#include "platform/bitmaps.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/shell.h"
#include "session/request_sender.h"
#include "settings/settings_store.h"
#include "tests/platform/qt_app.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/unitsim_process.h"
#include "tests/ui/streaming_peer.h"
#include "tests/ui/viewer_fixture.h"
#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"
#include "ui/viewer_app.h"
#include "video/colour_convert.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarn::ui {
namespace {

using platform::MakeLParam;
using test::Envelope;
using test::FrameEnvelope;
using test::PixelAt;
using test::LoopbackPeer;
using test::Payloads;
using test::RunFor;
using test::UnitSimProcess;
using test::WaitUntil;


// A live request up to its authentication text (made from the time at start).
std::string LiveRequest(const char* command, int camera, int width = 0, int height = 0) {
    std::string r = std::string("<LiveReq><Command>") + command + "</Command><Camera>" +
                    std::to_string(camera) + "</Camera>";
    if (width != 0)
        r += "<Width>" + std::to_string(width) + "</Width><Height>" + std::to_string(height) +
             "</Height><Qual>70</Qual><Luma>100</Luma><Chroma>100</Chroma>";
    return r;
}

// Cuts what follows the fields a test compares (the authentication text, the end tag).
std::vector<std::string> Requests(const std::vector<std::string>& sent) {
    std::vector<std::string> out;
    for (const std::string& s : sent) {
        if (s.rfind("<LiveReq>", 0) != 0)
            continue;
        const size_t auth = s.find("<Authentication>");
        out.push_back(auth == std::string::npos ? s.substr(0, s.find("</LiveReq>")) : s.substr(0, auth));
    }
    return out;
}

// Taps a second apart: none of them is a double tap.
uint32_t SpacedTicks() {
    static uint32_t tick = 0;
    return tick += 1000;
}

class FullViewTest : public test::ViewerFixture {
protected:
    MainViewerWindow& Open(unsigned livePort, unsigned dataPort, uint32_t readTimeoutMs = 10000) {
        return ViewerFixture::Open({{"Depot", livePort, dataPort}}, readTimeoutMs);
    }

    void ChooseUnit() {
        menuChoice_ = kUnitCommandFirst;
        window_->Send(kMsgUnitsButton, 0, 0);
        QCoreApplication::sendPostedEvents(window_.get());
    }
};

// The unit's live port played by the test: what the window sends, byte for byte; the video flows
// in the window, from a PTZ camera.
class FullViewPeerTest : public test::ViewerPeerFixture {
protected:
    void SetUp() override {
        ViewerPeerFixture::SetUp();
        ASSERT_EQ(Requests(ConnectPeer(readTimeoutMs_)), std::vector<std::string>{LiveRequest("Add", 0, 214, 160)});
        Unit("<CamInfo><Camera>0</Camera><Type>PTZ</Type></CamInfo>");
        Unit(FrameEnvelope(214, 160), false);
        ASSERT_TRUE(WaitUntil([&] { return window_->VideoFlowing() && window_->PresentedPictures() > 0; }));
        Sent();  // the frame's acknowledgement
    }

    void EnterFullView() {
        window_->Send(kMsgFullViewButton, 0, 0);
        ASSERT_TRUE(window_->FullViewActive());
    }

    // A tap on the view's strips at screen (x, y), handled before returning.
    void TapView(int x, int y) {
        platform::DisplaySurface* surface = window_->FullView()->Window();
        ASSERT_NE(surface, nullptr);
        window_->FullView()->SetTickSource(&SpacedTicks);
        surface->Send(platform::kWmLButtonDown, 0, MakeLParam(x, y));
        surface->Send(platform::kWmLButtonUp, 0, MakeLParam(x, y));
        QCoreApplication::sendPostedEvents(window_.get());
    }

    uint32_t readTimeoutMs_ = 10000;
};

// Full view: PTZ mode stopped, the stream restarted at 320 x 240, the main window hidden behind the
// view; a 320 x 240 picture drawn turned into display memory. Return: the stream at 214 x 160
// again, the main window back.
TEST_F(FullViewPeerTest, EnteringAndLeavingRestartTheStreamAtTheOtherSize) {
    window_->Send(kMsgPtzButton, 0, 0);
    Unit("<CamCtrlEvent Name = \"BeginSessionSuccess\"><SessionID>17</SessionID></CamCtrlEvent>");
    ASSERT_TRUE(WaitUntil([&] { return window_->PtzSessionId() == 17; }));
    Sent();

    EnterFullView();
    const std::vector<std::string> entering = Sent();
    ASSERT_EQ(entering.size(), 5u);
    EXPECT_EQ(entering[2], "<CamCtrl><Command Name = \"Session\"><Action>Stop</Action><SessionID>17"
                           "</SessionID></Command></CamCtrl>") << "PTZ mode is stopped first";
    EXPECT_EQ(Requests(entering), (std::vector<std::string>{LiveRequest("Rem", 0), LiveRequest("Add", 0, 320, 240)}));
    EXPECT_EQ(window_->PtzSessionId(), 0u);
    EXPECT_FALSE(window_->PtzMode());
    EXPECT_EQ(window_->DrawMode(), kDrawModeFullView);
    EXPECT_FALSE(window_->isVisible());
    FullScreenView* view = window_->FullView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Window(), nullptr);
    EXPECT_TRUE(view->Window()->isVisible());
    EXPECT_EQ(view->Window()->windowTitle(), QStringLiteral("Full View"));
    EXPECT_EQ(view->Camera(), 0);

    // A picture of the window's size is not drawn in full view; one of 320 x 240 is.
    Unit(FrameEnvelope(214, 160), false);
    RunFor(200);
    EXPECT_EQ(window_->PresentedPictures(), 0);
    Unit(FrameEnvelope(320, 240), false);
    ASSERT_TRUE(WaitUntil([&] { return window_->PresentedPictures() == 1; }));
    {
        std::lock_guard lock(window_->FrameLock());
        const video::FrameDecoder* decoder = window_->Path().Parameters().decoder.get();
        ASSERT_NE(decoder, nullptr);
        std::vector<uint8_t> bgr(320 * 240 * 3);
        video::ConvertToBgr24(video::MakeConvertJob(*decoder, 320, 240, bgr.data(), 960));
        const QImage memory = window_->Display().Snapshot();
        const QImage shown = view->Window()->grab().toImage().convertToFormat(QImage::Format_RGB16);
        int memoryMismatches = 0, windowMismatches = 0, checked = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const int sx = y, sy = 319 - x;  // turned
                if (sx < 16 && sy < 64)
                    continue;  // the strips
                const uint8_t* p = &bgr[static_cast<size_t>(y) * 960 + x * 3];
                const auto expected = static_cast<uint16_t>((p[2] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[0] >> 3);
                memoryMismatches += PixelAt(memory, sx, sy) != expected;
                windowMismatches += PixelAt(shown, sx, sy) != expected;
                ++checked;
            }
        EXPECT_EQ(checked, 320 * 240 - 16 * 64);
        EXPECT_EQ(memoryMismatches, 0);
        EXPECT_EQ(windowMismatches, 0);
    }
    Sent();

    TapView(5, 5);  // the close zone
    EXPECT_FALSE(window_->FullViewActive());
    EXPECT_EQ(Requests(Sent()), (std::vector<std::string>{LiveRequest("Rem", 0), LiveRequest("Add", 0, 214, 160)}));
    EXPECT_EQ(window_->DrawMode(), kDrawModeWindow);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(view->Window(), nullptr);
    EXPECT_FALSE(platform::Shell::TaskBarHidden());

    // And in again: the same view, for the camera now current.
    EnterFullView();
    EXPECT_EQ(window_->FullView(), view);
    EXPECT_EQ(Requests(Sent()), (std::vector<std::string>{LiveRequest("Rem", 0), LiveRequest("Add", 0, 320, 240)}));
    EXPECT_TRUE(boxes_.empty());
}

// The steps from the view: next and previous camera at 320 x 240, the view's camera and the
// status text following, the status not repainted behind the view.
TEST_F(FullViewPeerTest, StepsFromTheView) {
    EnterFullView();
    Sent();
    const struct {
        const char* what;
        int x, y;        // the tap
        int camera;
        const char16_t* status;
    } steps[] = {
        {"next", 5, 40, 1, u"Depot:Yard"},
        {"next", 5, 40, 2, u"Depot:Loading Dock"},
        {"previous", 5, 55, 1, u"Depot:Yard"},
        {"previous", 5, 55, 0, u"Depot:Front Gate"},
        {"previous from 0: a position without a camera", 5, 55, 15, u"Depot:"},
    };
    int previousCamera = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        TapView(s.x, s.y);
        EXPECT_EQ(window_->SelectedCamera(), s.camera);
        EXPECT_EQ(window_->CurrentCamera(), s.camera);
        EXPECT_EQ(window_->FullView()->Camera(), s.camera);
        EXPECT_EQ(window_->StatusText(), s.status);
        EXPECT_TRUE(window_->FullViewActive());
        EXPECT_EQ(Requests(Sent()), (std::vector<std::string>{LiveRequest("Rem", previousCamera),
                                                              LiveRequest("Add", s.camera, 320, 240)}));
        previousCamera = s.camera;
    }
    // Stepping blanked the screen: black outside the strips until the next picture.
    const QImage memory = window_->Display().Snapshot();
    int lit = 0;
    for (int y = 64; y < 320; ++y)
        for (int x = 0; x < 240; ++x)
            lit += PixelAt(memory, x, y) != 0;
    EXPECT_EQ(lit, 0);
    EXPECT_FALSE(window_->isVisible());
}

// While the view is open the unit's answers go to it: the camera status sets its PTZ-capable
// mark, the session events its session id; the main window's own session stays untouched.
TEST_F(FullViewPeerTest, CameraStatusAndSessionEventsInFullView) {
    EnterFullView();
    FullScreenView* view = window_->FullView();
    const struct {
        const char* what;
        std::string payload;
        bool ptzCapable;
        int32_t sessionId;
    } events[] = {
        {"status without Type", "<CamInfo><Camera>0</Camera></CamInfo>", false, 0},
        {"status with Type", "<CamInfo><Type>0</Type></CamInfo>", true, 0},
        {"session granted", "<CamCtrlEvent Name = \"BeginSessionSuccess\"><SessionID>23</SessionID></CamCtrlEvent>", true, 23},
        {"session ended", "<CamCtrlEvent name = \"sessionterminated\"></CamCtrlEvent>", false, 0},
        {"granted again", "<CamCtrlEvent Name = \"BeginSessionSuccess\"><SessionID>24</SessionID></CamCtrlEvent>", true, 24},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.what);
        Unit(e.payload);
        EXPECT_TRUE(WaitUntil([&] { return view->PtzCapable() == e.ptzCapable && view->SessionId() == e.sessionId; }))
            << view->PtzCapable() << " " << view->SessionId();
        EXPECT_EQ(window_->PtzSessionId(), 0u);
        EXPECT_FALSE(window_->PtzMode());
    }
    // Strip 1 shows camera control for a PTZ camera.
    EXPECT_EQ(view->StripBitmaps()[0], 189);

    // Return ends the view's session on the wire.
    Sent();
    TapView(5, 5);
    const std::vector<std::string> leaving = Sent();
    ASSERT_FALSE(leaving.empty());
    EXPECT_NE(std::find(leaving.begin(), leaving.end(),
                        "<CamCtrl><Command Name = \"Session\"><Action>Stop</Action><SessionID>24"
                        "</SessionID></Command></CamCtrl>"),
              leaving.end());
    EXPECT_EQ(view->SessionId(), 0);
}

// A lost connection while the view is open: black screen, stepping and camera control disabled,
// no box; Return then finds no video flowing and restarts nothing. Once back in the window, a
// loss is told in a box again.
TEST_F(FullViewPeerTest, LostConnectionInFullViewGoesBlackWithoutABox) {
    EnterFullView();
    Unit(FrameEnvelope(320, 240), false);
    ASSERT_TRUE(WaitUntil([&] { return window_->PresentedPictures() > 0; }));
    FullScreenView* view = window_->FullView();
    Sent();

    peer_.Drop();
    ASSERT_TRUE(WaitUntil([&] { return window_->StatusText() == kLostConnection; }));
    RunFor(100);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(window_->VideoFlowing());
    EXPECT_FALSE(view->SteppingEnabled());
    EXPECT_FALSE(view->PtzCapable());
    EXPECT_EQ(view->StripBitmaps(), (std::array<int, 2>{196, 290}));
    const QImage memory = window_->Display().Snapshot();
    EXPECT_EQ(test::LitOutsideStrips(memory), 0);

    // Stepping is disabled: a tap on next posts nothing, nothing is selected.
    TapView(5, 40);
    EXPECT_EQ(window_->SelectedCamera(), 0);

    TapView(5, 5);
    EXPECT_FALSE(window_->FullViewActive());
    EXPECT_EQ(window_->DrawMode(), kDrawModeWindow);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(boxes_.empty());

    // Back in the window: the next loss has its box.
    LoopbackPeer second;
    // The unit is selected again on a new live port, as after any loss.
    window_.reset();
    Open({{kPeerUnit, second.Port(), sim_->DataPort()}});
    SelectPeerUnit();
    ASSERT_TRUE(second.Accept());
    window_->Send(kMsgFullViewButton, 0, 0);
    TapView(5, 5);
    second.Drop();
    ASSERT_TRUE(WaitUntil([&] { return !boxes_.empty(); }));
    EXPECT_EQ(boxes_[0].rfind("Lost Connection: ", 0), 0u);
}

// A key held in the main window is let go when the full view hides it, as its key-up would.
TEST_F(FullViewPeerTest, AHeldKeyIsLetGoWhenTheWindowHides) {
    Unit("<CamInfo><Type>PTZ</Type></CamInfo>");
    window_->Send(kMsgPtzButton, 0, 0);
    Unit("<CamCtrlEvent Name = \"BeginSessionSuccess\"><SessionID>17</SessionID></CamCtrlEvent>");
    ASSERT_TRUE(WaitUntil([&] { return window_->PtzSessionId() == 17; }));
    Sent();
    QTest::keyPress(window_.get(), Qt::Key_Left);
    EXPECT_EQ(Sent(), std::vector<std::string>{"<CamCtrl><Command Name = \"PanLeft\"><SessionID>17</SessionID>"
                                               "<Action>Start</Action><Speed>24</Speed></Command></CamCtrl>"});
    EnterFullView();
    const std::vector<std::string> sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], "<CamCtrl><Command Name = \"PanLeft\"><SessionID>17</SessionID>"
                       "<Action>Stop</Action><Speed>24</Speed></Command></CamCtrl>");
    // Exactly one stop of the pan: the key was let go before PTZ mode was stopped.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& s) { return s.find("PanLeft") != std::string::npos; }),
              1);
}

// tarnview's screenshot while the full view is open: the device screen as the view shows it,
// live video turned beside the strips.
TEST_F(FullViewTest, ScreenshotOfTheFullView) {
    UnitSimProcess sim({"--name", "Depot", "--ptz", "0"});
    ASSERT_TRUE(sim.Started());
    const std::string path = (dir_.Path() / "Tarncfg.xml").string();
    {
        settings::SettingsStore store(path);
        store.AddUnit(u"Depot", u"127.0.0.1", QString::number(sim.LivePort()).toStdU16String(),
                      QString::number(sim.DataPort()).toStdU16String());
    }
    ViewerStart start;
    start.settingsPath = path;
    start.unitPosition = 0;
    start.fullView = true;
    start.screenshotPath = TARN_BUILD_DIR "/full_view_live.png";
    start.screenshotFrames = 5;
    std::filesystem::remove(start.screenshotPath);
    ViewerApp app;
    EXPECT_EQ(app.Run(start), 0);
    const QImage shot(QString::fromStdString(start.screenshotPath));
    ASSERT_EQ(shot.size(), QSize(240, 320));
    // Strip 1 (close and camera control) at the top left, picture elsewhere.
    const QImage strip = platform::Bitmaps::Load(189);
    const QRgb c = strip.pixel(31, 0);
    EXPECT_EQ(qRed(shot.pixel(0, 0)) & 0xF8, qRed(c) & 0xF8);
    int lit = 0;
    for (int y = 64; y < 320; y += 4)
        for (int x = 0; x < 240; x += 4)
            lit += (shot.pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 60 * 64 / 2) << "no picture on the screen";
    EXPECT_TRUE(boxes_.empty());
}

// Frames drawn into display memory on the receive thread while the window thread enters, leaves
// and steps from the view, over and over. Under ThreadSanitizer this checks the frame lock's
// hand-over between the frame path, the view and the commands.
TEST_F(FullViewTest, FramesWhileEnteringLeavingAndStepping) {
    UnitSimProcess sim({"--name", "Depot", "--cameras", "3", "--fps", "0"});
    ASSERT_TRUE(sim.Started());
    MainViewerWindow& w = Open(sim.LivePort(), sim.DataPort());
    ChooseUnit();
    ASSERT_TRUE(WaitUntil([&] { return w.Button(kFullViewButton)->State() == ButtonState::Normal; }));
    int drawnInFullView = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        w.Send(kMsgFullViewButton, 0, 0);
        ASSERT_TRUE(w.FullViewActive());
        if (WaitUntil([&] { return w.PresentedPictures() > 0; }, 5000))
            ++drawnInFullView;
        // Between cameras 0 and 1, so that every round has video to draw.
        for (uintptr_t step : {kStepNextCamera, kStepPreviousCamera, kStepNextCamera, kStepPreviousCamera}) {
            RunFor(40);
            w.Send(WM_USER_FULLVIEW_CHANGE_CAMERA, step, 0);
            if (FullScreenView* view = w.FullView(); view && view->Window())
                view->Window()->repaint();
        }
        RunFor(40);
        w.Send(WM_USER_CLOSE_FULLVIEW, 0, 0);
        ASSERT_FALSE(w.FullViewActive());
        RunFor(40);
        w.repaint();
    }
    EXPECT_GT(drawnInFullView, 0);
    EXPECT_TRUE(boxes_.empty());
}

// In the full view with camera control on and up held (PanRight started), the unit's camera
// status for a new stream switches camera control off: the pan is stopped as up's key-up would
// stop it and the session ends, before the key-up (which then sends nothing) and without a tap.
TEST_F(FullViewPeerTest, CameraStatusWhileAKeyIsHeldInTheFullView) {
    EnterFullView();
    FullScreenView* view = window_->FullView();
    Unit("<CamInfo><Camera>0</Camera><Type>PTZ</Type></CamInfo>");
    ASSERT_TRUE(WaitUntil([&] { return view->PtzCapable(); }));
    Sent();
    TapView(5, 20);
    ASSERT_TRUE(view->PtzOn());
    Unit("<CamCtrlEvent Name = \"BeginSessionSuccess\"><SessionID>31</SessionID></CamCtrlEvent>");
    ASSERT_TRUE(WaitUntil([&] { return view->SessionId() == 31; }));
    Sent();
    platform::DisplaySurface* surface = view->Window();
    surface->Send(platform::kWmKeyDown, platform::kVkUp, 0);
    const std::string move = "<CamCtrl><Command Name = \"PanRight\"><SessionID>31</SessionID><Action>";
    EXPECT_EQ(Sent(), std::vector<std::string>{move + "Start</Action><Speed>24</Speed></Command></CamCtrl>"});

    Unit("<CamInfo><Camera>0</Camera><Type>PTZ</Type></CamInfo>");
    ASSERT_TRUE(WaitUntil([&] { return view->SessionId() == 0; }));
    EXPECT_FALSE(view->PtzOn());
    const std::string zoom = "</Action><Speed>0</Speed></Command></CamCtrl>";
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          move + "Stop</Action><Speed>24</Speed></Command></CamCtrl>",
                          "<CamCtrl><Command Name = \"ZoomIn\"><SessionID>31</SessionID><Action>Stop" + zoom,
                          "<CamCtrl><Command Name = \"ZoomOut\"><SessionID>31</SessionID><Action>Stop" + zoom,
                          "<CamCtrl><Command Name = \"Session\"><Action>Stop</Action><SessionID>31"
                          "</SessionID></Command></CamCtrl>"}));
    surface->Send(platform::kWmKeyUp, platform::kVkUp, 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tarn::ui
