// The full-screen view: the tap table, the strips by state, the video mask, a picture drawn turned
// into display memory and shown by the window, the turned keys' requests on the wire, camera
// control sessions, activation, and a held movement stopped when the view loses the focus.
#include "ui/full_screen_view.h"

#include "net/tcp_client.h"
#include "platform/bitmaps.h"
#include "platform/device_screen.h"
#include "platform/keys.h"
#include "platform/message_window.h"
#include "platform/shell.h"
#include "platform/window_messages.h"
#include "session/request_sender.h"
#include "tests/platform/qt_app.h"
#include "tests/support/loopback_peer.h"
#include "tests/video/jpeg_oracle.h"
#include "tests/video/test_pictures.h"
#include "video/frame_decoder.h"
#include "video/frame_path.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarn::ui {
namespace {

using platform::kWmKeyDown;
using platform::kWmKeyUp;
using platform::kWmLButtonDown;
using platform::kWmLButtonUp;
using platform::MakeLParam;

// The trace lines are part of what the view does: this program writes them (before any is made).
const bool kTraceOn = [] {
    setenv("TARNVIEW_TRACE", "1", 1);
    return true;
}();

// The double tap's clock, moved by the tests.
uint32_t gTick = 100000;
uint32_t FakeTick() {
    return gTick;
}

struct Posted {
    uint32_t message;
    uintptr_t wParam;
    bool operator==(const Posted&) const = default;
    friend void PrintTo(const Posted& p, std::ostream* os) {
        *os << "(0x" << std::hex << p.message << std::dec << ", " << p.wParam << ")";
    }
};

const Posted kClose{WM_USER_CLOSE_FULLVIEW, 0};
const Posted kNext{WM_USER_FULLVIEW_CHANGE_CAMERA, 2};
const Posted kPrevious{WM_USER_FULLVIEW_CHANGE_CAMERA, 1};

// A movement request of session 17 as it goes on the wire.
std::string Move(const char* command, const char* action, int speed) {
    return test::Envelope(std::string("<CamCtrl><Command Name = \"") + command +
                          "\"><SessionID>17</SessionID><Action>" + action + "</Action><Speed>" +
                          std::to_string(speed) + "</Speed></Command></CamCtrl>");
}

std::string BeginSession(int camera) {
    return test::Envelope(
        "<CamCtrl><Command Name = \"Session\"><Action>Start</Action><Camera>" +
        std::to_string(camera) + "</Camera></Command></CamCtrl>");
}

const std::string kEndSession17 = test::Envelope(
    "<CamCtrl><Command Name = \"Session\"><Action>Stop</Action><SessionID>17</SessionID>"
    "</Command></CamCtrl>");

uint16_t Rgb565(int r, int g, int b) {
    return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

uint16_t PixelAt(const QImage& memory, int x, int y) {
    uint16_t v;
    std::memcpy(&v, memory.constScanLine(y) + 2 * x, 2);
    return v;
}

// The bitmap a strip of the screen shows (0 when none): bitmap column bx runs up the screen from
// the strip's last row, bitmap row by across it from the left edge.
int StripShown(const QImage& memory, int strip) {
    const int base = strip == 1 ? 0 : 32;
    for (int id : {189, 190, 191, 195, 196, 197, 285, 286, 287, 290}) {
        const QImage bitmap = platform::Bitmaps::Load(id);
        bool same = bitmap.size() == QSize(32, 16);
        for (int bx = 0; same && bx < 32; ++bx)
            for (int by = 0; same && by < 16; ++by) {
                const QRgb c = bitmap.pixel(bx, by);
                same = PixelAt(memory, by, base + 31 - bx) == Rgb565(qRed(c), qGreen(c), qBlue(c));
            }
        if (same)
            return id;
    }
    return 0;
}

bool InStrips(int screenX, int screenY) {
    return screenX < 16 && screenY < 64;
}

// One 320 x 240 camera picture, decoded once; its planes stay with the decoder.
const video::FrameDecoder& Picture() {
    static const video::FrameDecoder* decoder = [] {
        const auto rgb = video::test::MakePicture(video::test::PictureKind::Camera, 320, 240);
        const auto scan = video::test::ScanData(video::test::EncodeJpeg(rgb, 320, 240, 70));
        auto* d = new video::FrameDecoder;
        d->Configure(320, 240, 70);
        d->Decode(true, 70, video::FrameDecoder::kMode, scan.data(), scan.size());
        return d;
    }();
    return *decoder;
}

// The job the frame path hands over in full view: its output is the window's picture buffer.
video::ConvertJob FullViewJob(std::vector<uint8_t>& pictureBuffer) {
    return video::MakeConvertJob(Picture(), 320, 240, pictureBuffer.data(), 960);
}

class FullScreenViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TestApp(); }

public:  // the state tables' set-up steps drive the fixture
    void SetUp() override {
        ASSERT_TRUE(kTraceOn);
        ASSERT_TRUE(display_.Open(nullptr, platform::kGxFullScreen));
        ASSERT_TRUE(client_.Connect(u"127.0.0.1", peer_.Port()));
        ASSERT_TRUE(peer_.Accept());
        for (uint32_t m : {WM_USER_CLOSE_FULLVIEW, WM_USER_FULLVIEW_CHANGE_CAMERA})
            main_.OnMessage(m, [this, m](uintptr_t w, intptr_t l) {
                EXPECT_EQ(l, 0);
                posted_.push_back({m, w});
            });
        platform::Shell::ResetRecord();
        view_ = MakeView();
    }

    std::unique_ptr<FullScreenView> MakeView() {
        auto view = std::make_unique<FullScreenView>(3, &main_, &sender_, display_);
        view->SetTickSource(&FakeTick);
        view->Create();
        return view;
    }

    void Down(int x, int y, uint32_t afterMs = 1000) {
        gTick += afterMs;
        view_->Window()->Send(kWmLButtonDown, 0, MakeLParam(x, y));
    }
    void Up(int x, int y) { view_->Window()->Send(kWmLButtonUp, 0, MakeLParam(x, y)); }
    void Tap(int x, int y) {
        Down(x, y);
        Up(x, y);
    }

    std::vector<Posted> TakePosted() {
        QCoreApplication::sendPostedEvents(&main_);
        return std::exchange(posted_, {});
    }
    // What reached the unit since the last call.
    std::string Sent() { return peer_.ReadUntilQuiet(100); }

    // Camera control on with session 17 granted (what the unit answers is not part of the view).
    void CameraControlOn() {
        view_->SetPtzCapable(true);
        Tap(5, 20);
        ASSERT_EQ(Sent(), BeginSession(3));
        view_->SetSessionId(17);
        view_->MarkPtzCapable(true);
    }

    platform::DirectDisplay display_;
    test::LoopbackPeer peer_;
    net::TcpClient client_{nullptr};
    session::RequestSender sender_{&client_};
    platform::MessageWindow main_;
    std::vector<Posted> posted_;
    std::unique_ptr<FullScreenView> view_;
};

// --- Taps ----------------------------------------------------------------------------------

// One pen event: d = down, u = up, at (x, y); a down comes `afterMs` after the previous one.
struct Pen {
    char kind;
    int x, y;
    uint32_t afterMs = 1000;
};

struct TapCase {
    const char* name;
    bool ptzCapable;
    bool lostConnection;  // the view was blanked with its states cleared
    std::vector<Pen> pens;
    std::vector<Posted> posted;
    int strip1, strip2;
    std::string sent;  // camera-control requests
};

const TapCase kTapCases[] = {
    {"close: down and up in its zone", false, false, {{'d', 5, 5}, {'u', 5, 5}}, {kClose}, 196,
     285},
    {"close zone's far corner (column 15, row 14)", false, false, {{'d', 15, 14}, {'u', 15, 14}},
     {kClose}, 196, 285},
    {"a second tap within 250 ms is a double tap and arms nothing", false, false,
     {{'d', 5, 5}, {'u', 5, 5}, {'d', 5, 5, 249}, {'u', 5, 5}}, {kClose}, 196, 285},
    {"a second tap 250 ms later is a tap of its own", false, false,
     {{'d', 5, 5}, {'u', 5, 5}, {'d', 5, 5, 250}, {'u', 5, 5}}, {kClose, kClose}, 196, 285},
    {"double tap on next camera", false, false,
     {{'d', 5, 40}, {'u', 5, 40}, {'d', 5, 40, 100}, {'u', 5, 40}}, {kNext}, 196, 285},
    {"right of the strips (column 16)", false, false, {{'d', 16, 5}, {'u', 16, 5}}, {}, 196, 285},
    {"below the strips (row 63)", false, false, {{'d', 5, 63}, {'u', 5, 63}}, {}, 196, 285},
    {"next camera", false, false, {{'d', 5, 40}, {'u', 5, 40}}, {kNext}, 196, 285},
    {"previous camera (row 62)", false, false, {{'d', 5, 62}, {'u', 5, 62}}, {kPrevious}, 196,
     285},
    {"not PTZ capable: the camera-control rows are next camera's, for press and lift", false,
     false, {{'d', 5, 20}, {'u', 5, 20}}, {kNext}, 196, 285},
    {"not PTZ capable: pressed in next, lifted in the camera-control rows", false, false,
     {{'d', 5, 40}, {'u', 5, 20}}, {kNext}, 196, 285},
    {"PTZ capable: pressed in next, lifted in camera control posts nothing", true, false,
     {{'d', 5, 40}, {'u', 5, 20}}, {}, 189, 286},
    {"PTZ capable: the camera-control rows switch camera control on", true, false,
     {{'d', 5, 20}, {'u', 5, 20}}, {}, 190, 285, BeginSession(3)},
    {"PTZ capable: a second tap switches it off (no session yet: nothing to end)", true, false,
     {{'d', 5, 20}, {'u', 5, 20}, {'d', 5, 15}, {'u', 5, 15}}, {}, 189, 285, BeginSession(3)},
    {"camera control pressed, lifted in close: not committed, close not armed", true, false,
     {{'d', 5, 20}, {'u', 5, 5}}, {}, 190, 285, BeginSession(3)},
    {"uncommitted camera control: the next tap asks for a session again", true, false,
     {{'d', 5, 20}, {'u', 5, 5}, {'d', 5, 20}, {'u', 5, 20}}, {}, 190, 285,
     BeginSession(3) + BeginSession(3)},
    {"press previous, lift in next: previous", false, false, {{'d', 5, 55}, {'u', 5, 40}},
     {kPrevious}, 196, 285},
    {"press next, lift in previous: nothing, next stays pressed", false, false,
     {{'d', 5, 40}, {'u', 5, 55}}, {}, 196, 286},
    {"... and a later tap lifted in next posts next", false, false,
     {{'d', 5, 40}, {'u', 5, 55}, {'d', 100, 200}, {'u', 5, 40}}, {kNext}, 196, 285},
    {"press close, lift in next: close stays armed and shown pressed", false, false,
     {{'d', 5, 5}, {'u', 5, 40}}, {}, 197, 285},
    {"... and a later lift in close posts it", false, false,
     {{'d', 5, 5}, {'u', 5, 40}, {'d', 100, 100}, {'u', 5, 5}}, {kClose}, 196, 285},
    {"press close, lift in camera control (not capable): shown released, still armed", false,
     false, {{'d', 5, 5}, {'u', 5, 20}, {'d', 100, 100}, {'u', 5, 5}}, {kClose}, 196, 285},
    {"closing clears PTZ capable", true, false, {{'d', 5, 5}, {'u', 5, 5}}, {kClose}, 196, 285},
    {"lost connection: no stepping", false, true,
     {{'d', 5, 40}, {'u', 5, 40}, {'d', 5, 55}, {'u', 5, 55}}, {}, 196, 290},
    {"lost connection: close still works", false, true, {{'d', 5, 5}, {'u', 5, 5}}, {kClose}, 196,
     290},
    {"a lift without its press does nothing", false, false, {{'u', 5, 40}}, {}, 196, 285},
};

TEST_F(FullScreenViewTest, TapTable) {
    for (const TapCase& c : kTapCases) {
        SCOPED_TRACE(c.name);
        view_ = MakeView();
        if (c.lostConnection)
            view_->Blank(true);
        view_->SetPtzCapable(c.ptzCapable);
        for (const Pen& p : c.pens) {
            if (p.kind == 'd')
                Down(p.x, p.y, p.afterMs);
            else
                Up(p.x, p.y);
        }
        EXPECT_EQ(TakePosted(), c.posted);
        EXPECT_EQ(Sent(), c.sent);
        view_->Blank(false);
        const QImage memory = display_.Snapshot();
        EXPECT_EQ(StripShown(memory, 1), c.strip1);
        EXPECT_EQ(StripShown(memory, 2), c.strip2);
    }
}

// Real pen events reach the zones at their window positions.
TEST_F(FullScreenViewTest, PenEventsOfTheWindow) {
    QTest::mouseClick(view_->Window(), Qt::LeftButton, {}, QPoint(5, 40));
    gTick += 1000;
    QTest::mouseClick(view_->Window(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(TakePosted(), (std::vector<Posted>{kNext, kClose}));
}

TEST_F(FullScreenViewTest, TraceLines) {
    testing::internal::CaptureStderr();
    Tap(5, 5);
    Down(5, 40, 120);
    Up(5, 40);
    Tap(5, 40);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "x:314 y: 5\nDown\nSent WM_USER_CLOSE_FULLVIEW\n"
              "x:279 y: 5\nDown - Dbl 120\n"
              "x:279 y: 5\nDown\nSent WM_USER_FULLVIEW_CHANGE_CAMERA\n");
}

// --- Strips, mask and picture ----------------------------------------------------------------

// The strips drawn after a picture show the bitmap of the view's state.
TEST_F(FullScreenViewTest, StripBitmapsByState) {
    std::vector<uint8_t> buffer(230400);
    const struct {
        const char* name;
        void (*setUp)(FullScreenViewTest&);
        int strip1, strip2;
    } cases[] = {
        {"new view", [](FullScreenViewTest&) {}, 196, 285},
        {"PTZ capable", [](FullScreenViewTest& t) { t.view_->SetPtzCapable(true); }, 189, 285},
        {"camera control on",
         [](FullScreenViewTest& t) {
             t.view_->SetPtzCapable(true);
             t.Tap(5, 20);
         },
         190, 285},
        {"PTZ capable, close held",
         [](FullScreenViewTest& t) {
             t.view_->SetPtzCapable(true);
             t.Down(5, 5);
         },
         191, 285},
        {"camera control on, close held",
         [](FullScreenViewTest& t) {
             t.view_->SetPtzCapable(true);
             t.Tap(5, 20);
             t.Down(5, 5);
         },
         195, 285},
        {"not capable, close held", [](FullScreenViewTest& t) { t.Down(5, 5); }, 197, 285},
        {"next held", [](FullScreenViewTest& t) { t.Down(5, 40); }, 196, 286},
        {"previous held", [](FullScreenViewTest& t) { t.Down(5, 50); }, 196, 287},
        {"lost connection", [](FullScreenViewTest& t) { t.view_->Blank(true); }, 196, 290},
        {"a granted session marks PTZ capable and keeps camera control on",
         [](FullScreenViewTest& t) {
             t.view_->SetPtzCapable(true);
             t.Tap(5, 20);
             t.view_->MarkPtzCapable(true);
         },
         190, 285},
        {"camera status turns camera control off",
         [](FullScreenViewTest& t) {
             t.view_->SetPtzCapable(true);
             t.Tap(5, 20);
             t.view_->SetPtzCapable(true);
         },
         189, 285},
        {"an ended session clears the mark",
         [](FullScreenViewTest& t) {
             t.view_->SetPtzCapable(true);
             t.view_->MarkPtzCapable(false);
         },
         196, 285},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view_ = MakeView();
        c.setUp(*this);
        view_->DrawPicture(FullViewJob(buffer));
        const QImage memory = display_.Snapshot();
        EXPECT_EQ(StripShown(memory, 1), c.strip1);
        EXPECT_EQ(StripShown(memory, 2), c.strip2);
        EXPECT_EQ(view_->StripBitmaps(), (std::array<int, 2>{c.strip1, c.strip2}));
        Sent();
    }
}

// The mask's zero area is exactly where the turn puts the strips, and a picture converted through
// it leaves that area alone.
TEST_F(FullScreenViewTest, MaskKeepsThePictureOffTheStrips) {
    const std::vector<uint8_t>& mask = view_->VideoMask();
    ASSERT_EQ(mask.size(), 76800u);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(mask[y * 320 + x], InStrips(y, 319 - x) ? 0 : 1) << x << "," << y;

    uint8_t* memory = display_.BeginDraw();
    ASSERT_NE(memory, nullptr);
    for (int i = 0; i < 240 * 320; ++i)
        std::memcpy(memory + 2 * i, "\x34\x12", 2);
    std::vector<uint8_t> buffer(230400);
    video::ConvertJob job = FullViewJob(buffer);
    job.output = memory;
    job.mask = mask.data();
    video::ConvertToRgb565Turned(job, 2, 480, 320);
    display_.EndDraw();
    const QImage shown = display_.Snapshot();
    int kept = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x)
            kept += PixelAt(shown, x, y) == 0x1234 ? 1 : 0;
    EXPECT_EQ(kept, 16 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(PixelAt(shown, x, y), 0x1234) << x << "," << y;
}

// A picture drawn through the view is the 24-bit conversion of the same planes reduced to 5-6-5,
// turned: picture pixel (x, y) on screen column y, row 319 - x; the strips over it. The window
// shows the same. Then a lost connection blanks it to black with stepping disabled.
TEST_F(FullScreenViewTest, PictureDrawnTurned) {
    std::vector<uint8_t> buffer(230400);
    const std::vector<uint8_t> untouched = buffer;
    std::vector<uint8_t> bgr(230400);
    video::ConvertToBgr24(video::MakeConvertJob(Picture(), 320, 240, bgr.data(), 960));

    view_->DrawPicture(FullViewJob(buffer));
    EXPECT_EQ(buffer, untouched);  // the picture buffer is not written in full view
    const QImage memory = display_.Snapshot();
    const QImage window =
        view_->Window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(window.size(), QSize(240, 320));
    int differ = 0, windowDiffers = 0;
    for (int sy = 0; sy < 320; ++sy)
        for (int sx = 0; sx < 240; ++sx) {
            if (InStrips(sx, sy))
                continue;
            const uint8_t* p = &bgr[sx * 960 + (319 - sy) * 3];
            const uint16_t want = Rgb565(p[2], p[1], p[0]);
            differ += PixelAt(memory, sx, sy) != want;
            const QRgb w = window.pixel(sx, sy);
            windowDiffers += Rgb565(qRed(w), qGreen(w), qBlue(w)) != want;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(windowDiffers, 0);
    EXPECT_EQ(StripShown(memory, 1), 196);
    EXPECT_EQ(StripShown(memory, 2), 285);
    // Top left of the picture at the bottom left of the screen, its top row along the left edge.
    const uint8_t* topLeft = &bgr[0];
    EXPECT_EQ(PixelAt(memory, 0, 319), Rgb565(topLeft[2], topLeft[1], topLeft[0]));
    memory.save(QStringLiteral(TARN_BUILD_DIR "/full_view.png"));

    view_->Blank(true);
    const QImage blank = display_.Snapshot();
    int lit = 0;
    for (int sy = 0; sy < 320; ++sy)
        for (int sx = 0; sx < 240; ++sx)
            lit += !InStrips(sx, sy) && PixelAt(blank, sx, sy) != 0;
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(StripShown(blank, 1), 196);
    EXPECT_EQ(StripShown(blank, 2), 290);
    EXPECT_FALSE(view_->PtzCapable());
    EXPECT_FALSE(view_->SteppingEnabled());
}

// Nothing is drawn where nothing may be: a display that cannot be drawn now, or a picture of a
// size the mask was not made for.
TEST_F(FullScreenViewTest, DrawsNothingItCannot) {
    std::vector<uint8_t> buffer(230400);
    const QImage before = display_.Snapshot();
    display_.Suspend();
    view_->DrawPicture(FullViewJob(buffer));
    view_->Blank(true);
    display_.Resume();
    EXPECT_TRUE(view_->SteppingEnabled());  // the blanking was skipped whole
    video::ConvertJob small = video::MakeConvertJob(Picture(), 214, 160, buffer.data(), 672);
    view_->DrawPicture(small);
    EXPECT_EQ(display_.Snapshot(), before);
}

// --- Keys and camera control -------------------------------------------------------------------

struct KeyCase {
    const char* name;
    int orientation;
    bool cameraControl;
    const char* keys;  // +X key down, -X key up; X one of U D L R A B
    std::vector<std::string> sent;
};

const KeyCase kKeyCases[] = {
    {"up pans right", 1, true, "+U-U",
     {Move("PanRight", "Start", 24), Move("PanRight", "Stop", 24)}},
    {"down pans left", 1, true, "+D-D",
     {Move("PanLeft", "Start", 24), Move("PanLeft", "Stop", 24)}},
    {"left tilts up", 1, true, "+L-L", {Move("TiltUp", "Start", 24), Move("TiltUp", "Stop", 24)}},
    {"right tilts down", 1, true, "+R-R",
     {Move("TiltDown", "Start", 24), Move("TiltDown", "Stop", 24)}},
    {"A zooms in", 1, true, "+A-A", {Move("ZoomIn", "Start", 0), Move("ZoomIn", "Stop", 0)}},
    {"B zooms out", 1, true, "+B-B", {Move("ZoomOut", "Start", 0), Move("ZoomOut", "Stop", 0)}},
    {"up held, down pressed and released: down's release stops the pan", 1, true, "+U+D-D-U",
     {Move("PanRight", "Start", 24), Move("PanLeft", "Stop", 24)}},
    {"a repeated key-down starts no second tilt", 1, true, "+L+L-L",
     {Move("TiltUp", "Start", 24), Move("TiltUp", "Stop", 24)}},
    {"pan and tilt together", 1, true, "+U+R-U-R",
     {Move("PanRight", "Start", 24), Move("TiltDown", "Start", 24), Move("PanRight", "Stop", 24),
      Move("TiltDown", "Stop", 24)}},
    {"not turned: key-downs swap, key-ups do not", 2, true, "+U-U+L-L",
     {Move("PanLeft", "Start", 24), Move("PanRight", "Stop", 24), Move("TiltDown", "Start", 24),
      Move("TiltUp", "Stop", 24)}},
    {"camera control off: keys send nothing", 1, false, "+U-U+A-A", {}},
};

uint16_t KeyCode(char k) {
    const platform::KeyList keys = platform::DefaultKeys(platform::kNormalKeys);
    switch (k) {
    case 'U': return keys.vkUp.vkCode;
    case 'D': return keys.vkDown.vkCode;
    case 'L': return keys.vkLeft.vkCode;
    case 'R': return keys.vkRight.vkCode;
    case 'A': return keys.vkA.vkCode;
    default: return keys.vkB.vkCode;
    }
}

TEST_F(FullScreenViewTest, TurnedKeys) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        view_ = MakeView();
        view_->SetOrientation(c.orientation);
        if (c.cameraControl)
            CameraControlOn();
        for (const char* k = c.keys; *k; k += 2)
            view_->Window()->Send(k[0] == '+' ? kWmKeyDown : kWmKeyUp, KeyCode(k[1]), 0);
        std::string want;
        for (const std::string& s : c.sent)
            want += s;
        EXPECT_EQ(Sent(), want);
    }
}

// Camera control asks for a session for the view's camera; switching it off stops what moves and
// ends the granted session.
TEST_F(FullScreenViewTest, CameraControlSession) {
    view_->EndCameraControl();  // no session: nothing to end
    view_->SetCamera(5);        // the main window stepped the camera
    view_->SetPtzCapable(true);
    Tap(5, 20);
    EXPECT_EQ(Sent(), BeginSession(5));
    EXPECT_TRUE(view_->PtzOn());
    view_->SetSessionId(17);
    view_->Window()->Send(kWmKeyDown, KeyCode('U'), 0);
    view_->Window()->Send(kWmKeyDown, KeyCode('L'), 0);
    Sent();

    Tap(5, 20);
    EXPECT_FALSE(view_->PtzOn());
    EXPECT_EQ(Sent(), Move("PanRight", "Stop", 24) + Move("PanLeft", "Stop", 24) +
                          Move("TiltUp", "Stop", 24) + Move("TiltDown", "Stop", 24) +
                          Move("ZoomIn", "Stop", 0) + Move("ZoomOut", "Stop", 0) + kEndSession17);
    EXPECT_EQ(view_->SessionId(), 0);
    view_->EndCameraControl();
    EXPECT_EQ(Sent(), "");

    // Granted while on and ended by the main window when the view closes.
    Tap(5, 20);
    EXPECT_EQ(Sent(), BeginSession(5));
    view_->SetSessionId(17);
    view_->EndCameraControl();
    EXPECT_EQ(Sent(), Move("ZoomIn", "Stop", 0) + Move("ZoomOut", "Stop", 0) + kEndSession17);
}

// A camera status that switches camera control off while a key holds the camera moving stops
// the movement as the key-up would and ends the session; the next tap in the zone asks for a new
// session instead of ending the old one, and the key-up sends nothing more.
TEST_F(FullScreenViewTest, CameraStatusWhileAKeyIsHeld) {
    CameraControlOn();
    view_->Window()->Send(kWmKeyDown, KeyCode('U'), 0);
    view_->Window()->Send(kWmKeyDown, KeyCode('B'), 0);
    EXPECT_EQ(Sent(), Move("PanRight", "Start", 24) + Move("ZoomOut", "Start", 0));

    view_->SetPtzCapable(true);  // a step's new stream: the camera's status
    EXPECT_FALSE(view_->PtzOn());
    EXPECT_EQ(view_->SessionId(), 0);
    EXPECT_EQ(Sent(), Move("PanRight", "Stop", 24) + Move("ZoomOut", "Stop", 0) +
                          Move("ZoomIn", "Stop", 0) + Move("ZoomOut", "Stop", 0) + kEndSession17);
    view_->Window()->Send(kWmKeyUp, KeyCode('U'), 0);
    view_->Window()->Send(kWmKeyUp, KeyCode('B'), 0);
    EXPECT_EQ(Sent(), "");

    Tap(5, 20);
    EXPECT_TRUE(view_->PtzOn());
    EXPECT_EQ(Sent(), BeginSession(3));
}

// The status comes on the receive thread: the stop is made on the window thread, before any key
// handled after it.
TEST_F(FullScreenViewTest, CameraStatusFromTheReceiveThread) {
    CameraControlOn();
    view_->Window()->Send(kWmKeyDown, KeyCode('L'), 0);
    EXPECT_EQ(Sent(), Move("TiltUp", "Start", 24));
    std::thread([&] { view_->SetPtzCapable(false); }).join();
    EXPECT_FALSE(view_->PtzOn());
    // A key-up handled before the queued call still finds the tilt to stop.
    view_->Window()->Send(kWmKeyUp, KeyCode('L'), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(Sent(), Move("TiltUp", "Stop", 24) + Move("ZoomIn", "Stop", 0) +
                          Move("ZoomOut", "Stop", 0) + kEndSession17);
    QCoreApplication::processEvents();
    EXPECT_EQ(Sent(), "");
}

// Leaving the view with camera control on and a key held, then entering again: camera control
// is off and nothing is held, so keys send nothing until it is switched on, and then the first
// pan starts with the new session.
TEST_F(FullScreenViewTest, KeysAfterEnteringAgain) {
    CameraControlOn();
    view_->Window()->Send(kWmKeyDown, KeyCode('U'), 0);
    EXPECT_EQ(Sent(), Move("PanRight", "Start", 24));
    view_->Close();
    view_->EndCameraControl();
    EXPECT_EQ(Sent(), Move("PanRight", "Stop", 24) + Move("ZoomIn", "Stop", 0) +
                          Move("ZoomOut", "Stop", 0) + kEndSession17);

    view_->Create();
    EXPECT_FALSE(view_->PtzOn());
    EXPECT_EQ(view_->StripBitmaps(), (std::array<int, 2>{189, 285}));  // still PTZ capable
    view_->Window()->Send(kWmKeyDown, KeyCode('D'), 0);
    view_->Window()->Send(kWmKeyUp, KeyCode('D'), 0);
    EXPECT_EQ(Sent(), "");

    Tap(5, 20);
    EXPECT_EQ(Sent(), BeginSession(3));
    view_->SetSessionId(17);
    view_->Window()->Send(kWmKeyDown, KeyCode('U'), 0);
    view_->Window()->Send(kWmKeyUp, KeyCode('U'), 0);
    EXPECT_EQ(Sent(), Move("PanRight", "Start", 24) + Move("PanRight", "Stop", 24));
}

// The strips and the tap zones are laid out for a 240 x 320 screen of 16 bits a pixel only.
TEST_F(FullScreenViewTest, DrawableDisplays) {
    const struct {
        uint32_t width, height;
        int bpp;
        bool drawable;
    } cases[] = {
        {240, 320, 16, true},  {240, 320, 8, false}, {480, 640, 16, false},
        {240, 400, 16, false}, {320, 320, 16, false}, {240, 319, 16, false},
    };
    for (const auto& c : cases) {
        platform::DisplayRecord r;
        r.cxWidth = c.width;
        r.cyHeight = c.height;
        r.cbxPitch = 2;
        r.cbyPitch = static_cast<int32_t>(c.width * 2);
        r.cBPP = c.bpp;
        EXPECT_EQ(FullScreenView::Drawable(r), c.drawable) << c.width << "x" << c.height << "x" << c.bpp;
    }
}

// A decoder whose planes do not hold a 320 x 240 picture draws nothing; one that does draws.
TEST_F(FullScreenViewTest, DecodedPictureNeedsPlanesOfItsSize) {
    video::FrameDecoder small;
    small.Configure(214, 160, 70);
    const QImage before = display_.Snapshot();
    view_->DrawDecoded(small);
    EXPECT_EQ(display_.Snapshot(), before);
    // The job the frame path makes of it for 320 x 240: its rows are too narrow.
    std::vector<uint8_t> buffer(230400);
    view_->DrawPicture(video::MakeConvertJob(small, 320, 240, buffer.data(), 960));
    EXPECT_EQ(display_.Snapshot(), before);
    view_->DrawDecoded(Picture());
    EXPECT_NE(display_.Snapshot(), before);
}

// The turned conversion on a display whose rows run upwards in memory (a negative y pitch) puts
// every pixel where the downward display puts it.
TEST_F(FullScreenViewTest, TurnedConversionWithANegativeRowPitch) {
    std::vector<uint8_t> buffer(230400);
    video::ConvertJob job = FullViewJob(buffer);
    job.mask = view_->VideoMask().data();
    std::vector<uint8_t> down(240 * 320 * 2), up(240 * 320 * 2);
    job.output = down.data();
    video::ConvertToRgb565Turned(job, 2, 480, 320);
    // Top left pixel of the screen is the last row of this memory.
    job.output = up.data() + 319 * 480;
    video::ConvertToRgb565Turned(job, 2, -480, 320);
    int differ = 0;
    for (int row = 0; row < 320; ++row)
        differ += std::memcmp(&down[static_cast<size_t>(row) * 480],
                              &up[static_cast<size_t>(319 - row) * 480], 480) != 0;
    EXPECT_EQ(differ, 0);
    uint16_t corner;
    std::memcpy(&corner, &up[0], 2);  // the screen's bottom left: the picture's top left
    std::vector<uint8_t> bgr(230400);
    video::ConvertToBgr24(video::MakeConvertJob(Picture(), 320, 240, bgr.data(), 960));
    EXPECT_EQ(corner, Rgb565(bgr[2], bgr[1], bgr[0]));
}

// --- The window --------------------------------------------------------------------------------

bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST_F(FullScreenViewTest, WindowCoversTheDeviceScreenAndHidesTheBars) {
    platform::DisplaySurface* window = view_->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Full View"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), platform::DeviceScreen::Geometry());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    EXPECT_EQ(platform::Shell::LastFlags(), 0x2Au);
    EXPECT_TRUE(platform::Shell::TaskBarHidden());

    // Enter and Escape do not end the view.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());

    view_->Close();
    EXPECT_EQ(view_->Window(), nullptr);
    EXPECT_EQ(platform::Shell::LastFlags(), 0x15u);
    EXPECT_FALSE(platform::Shell::TaskBarHidden());
    EXPECT_FALSE(platform::Shell::StartIconHidden());

    // Entered again: a new window, with stepping enabled again after a lost connection.
    view_->Blank(true);
    view_->Create();
    ASSERT_NE(view_->Window(), nullptr);
    EXPECT_TRUE(view_->SteppingEnabled());
    ASSERT_TRUE(WaitFor([&] { return view_->Window()->isActiveWindow(); }));
    EXPECT_EQ(platform::Shell::LastFlags(), 0x2Au);
}

// A movement started by a held key stops when the view loses the focus, as the key-up would; so
// does one still held when the view closes.
TEST_F(FullScreenViewTest, HeldMovementStopsWhenTheFocusGoes) {
    CameraControlOn();
    platform::DisplaySurface* window = view_->Window();
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    QTest::keyPress(window, Qt::Key_Up);
    QTest::keyPress(window, Qt::Key_A);
    EXPECT_EQ(Sent(), Move("PanRight", "Start", 24) + Move("ZoomIn", "Start", 0));

    platform::MessageWindow other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return !window->isActiveWindow(); }));
    EXPECT_EQ(Sent(), Move("PanRight", "Stop", 24) + Move("ZoomIn", "Stop", 0));
    EXPECT_EQ(platform::Shell::LastFlags(), 0x15u);

    // Back in front: a key held and the view closed.
    window->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
    QTest::keyPress(window, Qt::Key_Right);
    EXPECT_EQ(Sent(), Move("TiltDown", "Start", 24));
    view_->Close();
    EXPECT_EQ(Sent(), Move("TiltDown", "Stop", 24));
}

}  // namespace
}  // namespace tarn::ui
