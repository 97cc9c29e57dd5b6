// The full-screen view under two threads, as the viewer runs it: the receive thread draws each
// picture into display memory under the frame lock (and reports the unit's camera status, and
// posts its session events to the window thread) while the window thread enters and leaves the
// view, taps its zones, blanks it as a camera step does, and paints the display memory; and a
// picture is drawn at once while the window thread waits to send to a unit that reads nothing. Run under ThreadSanitizer (label
// "threads") in a build with Qt. Qt's own libraries are not instrumented, so the sanitizer does
// not see the locks with which Qt orders its work and reports that work as races: the pool
// threads that QPainter uses to convert the 16-bit memory while painting (suppressed by
// "called_from_lib:libQt6Gui.so.6" and "called_from_lib:libQt6Core.so.6"), and now and then the
// repaint event that the display posts from the drawing thread, read on the window thread after
// Qt's event queue handed it over.
#include "ui/full_screen_view.h"

#include "net/tcp_client.h"
#include "platform/keys.h"
#include "platform/message_window.h"
#include "platform/window_messages.h"
#include "session/request_sender.h"
#include "tests/platform/qt_app.h"
#include "tests/support/loopback_peer.h"
#include "tests/video/jpeg_oracle.h"
#include "tests/video/test_pictures.h"
#include "video/frame_decoder.h"
#include "video/frame_path.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace tarn::ui {
namespace {

using platform::MakeLParam;

TEST(FullScreenViewThreads, DrawingWhileTheWindowThreadTapsBlanksAndCloses) {
    test::TestApp();
    platform::DirectDisplay display;
    ASSERT_TRUE(display.Open(nullptr, platform::kGxFullScreen));
    test::LoopbackPeer peer;
    net::TcpClient client(nullptr);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    session::RequestSender sender(&client);
    platform::MessageWindow main;
    int closes = 0, steps = 0;
    main.OnMessage(WM_USER_CLOSE_FULLVIEW, [&](uintptr_t, intptr_t) { ++closes; });
    main.OnMessage(WM_USER_FULLVIEW_CHANGE_CAMERA, [&](uintptr_t, intptr_t) { ++steps; });

    const auto rgb = video::test::MakePicture(video::test::PictureKind::Camera, 320, 240);
    const auto scan = video::test::ScanData(video::test::EncodeJpeg(rgb, 320, 240, 70));
    video::FrameDecoder decoder;
    decoder.Configure(320, 240, 70);
    decoder.Decode(true, 70, video::FrameDecoder::kMode, scan.data(), scan.size());
    std::vector<uint8_t> pictureBuffer(230400);

    std::recursive_mutex frameLock;  // the main window's
    FullScreenView view(3, &main, &sender, display);
    {
        std::lock_guard lock(frameLock);
        view.Create();
    }
    // Session events reach the view on the window thread, as the main window applies them.
    constexpr uint32_t kSessionEvent = 0x8001;
    main.OnMessage(kSessionEvent, [&](uintptr_t id, intptr_t) {
        view.SetSessionId(static_cast<int32_t>(id));
        view.MarkPtzCapable(id != 0);
    });

    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    std::thread receiver([&] {
        for (int i = 0; !stop.load(); ++i) {
            std::lock_guard lock(frameLock);
            view.DrawPicture(
                video::MakeConvertJob(decoder, 320, 240, pictureBuffer.data(), 960));
            // Camera status and session events arrive on this thread too.
            if (i % 7 == 0)
                view.SetPtzCapable(i % 14 == 0);
            if (i % 11 == 0)
                main.Post(kSessionEvent, i % 22 == 0 ? 17 : 0, 0);
            drawn.fetch_add(1);
        }
    });

    auto tap = [&](int x, int y) {
        if (platform::DisplaySurface* w = view.Window()) {
            w->Send(platform::kWmLButtonDown, 0, MakeLParam(x, y));
            w->Send(platform::kWmLButtonUp, 0, MakeLParam(x, y));
        }
    };
    for (int i = 0; i < 200; ++i) {
        switch (i % 8) {
        case 0: tap(5, 40); break;  // next camera
        case 1: tap(5, 20); break;  // camera control, or next camera
        case 2: {
            std::lock_guard lock(frameLock);  // a camera step from the view
            view.Blank(false);
            break;
        }
        case 3: tap(5, 55); break;  // previous camera
        case 4:
            if (platform::DisplaySurface* w = view.Window())
                w->Send(platform::kWmKeyDown, platform::DefaultKeys(platform::kNormalKeys).vkUp.vkCode, 0);
            break;
        case 5: view.Blank(true); break;  // the lost connection
        case 6: {
            std::lock_guard lock(frameLock);  // return from full view
            view.Close();
            view.EndCameraControl();
            break;
        }
        case 7: {
            std::lock_guard lock(frameLock);  // full view again
            view.Create();
            break;
        }
        }
        QCoreApplication::processEvents();  // repaints read the display memory; session events
        if (view.Window())
            view.Window()->repaint();
    }
    // A slow machine may not have drawn much yet: wait (bounded) for a few pictures while the
    // window is open, so that the check is about the view and not about scheduling.
    QElapsedTimer clock;
    clock.start();
    const int before = drawn.load();
    while (drawn.load() < before + 3 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    stop.store(true);
    receiver.join();
    QCoreApplication::sendPostedEvents(&main);
    EXPECT_GE(drawn.load(), before + 3);
    EXPECT_GT(steps, 0);
    view.Close();
    (void)closes;
}

// A unit that reads nothing holds a send up to the send time-out. A tap that switches camera
// control on waits that long to send its request; the receive thread's picture meanwhile is drawn
// at once, because the view never sends while it holds the state the drawing reads.
TEST(FullScreenViewThreads, APictureIsDrawnWhileATapWaitsToSend) {
    test::TestApp();
    platform::DirectDisplay display;
    ASSERT_TRUE(display.Open(nullptr, platform::kGxFullScreen));
    test::LoopbackPeer peer;  // accepts and never reads
    net::TcpClientOptions options;
    options.sendTimeoutMs = 1500;
    net::TcpClient client(nullptr, options);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    session::RequestSender sender(&client);
    platform::MessageWindow main;

    const auto rgb = video::test::MakePicture(video::test::PictureKind::Camera, 320, 240);
    const auto scan = video::test::ScanData(video::test::EncodeJpeg(rgb, 320, 240, 70));
    video::FrameDecoder decoder;
    decoder.Configure(320, 240, 70);
    decoder.Decode(true, 70, video::FrameDecoder::kMode, scan.data(), scan.size());

    FullScreenView view(3, &main, &sender, display);
    view.Create();
    view.SetPtzCapable(true);

    // Another send fills the socket and holds the transport's send lock until it gives up.
    const std::vector<uint8_t> flood(32 << 20, 'x');
    std::thread stuck([&] { client.SendLive(flood.data(), static_cast<int32_t>(flood.size())); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    std::atomic<bool> tapping{false};
    std::atomic<int64_t> drawMs{-1};
    std::thread receiver([&] {
        while (!tapping.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        view.DrawPicture(video::MakeConvertJob(decoder, 320, 240, nullptr, 0));
        drawMs.store(clock.elapsed());
    });
    tapping.store(true);
    QElapsedTimer tapClock;
    tapClock.start();
    view.Window()->Send(platform::kWmLButtonDown, 0, MakeLParam(5, 20));  // waits to send
    const int64_t tapMs = tapClock.elapsed();
    receiver.join();
    stuck.join();
    EXPECT_GE(tapMs, 500);  // the tap did wait for the stuck send
    EXPECT_GE(drawMs.load(), 0);
    EXPECT_LT(drawMs.load(), 300) << "the picture waited for the tap's send";
    EXPECT_TRUE(view.PtzOn());
    view.Close();
}

}  // namespace
}  // namespace tarn::ui
