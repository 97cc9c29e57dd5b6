// The direct display: pitches, and a picture written through it read back from the window's pixels.
#include "platform/direct_display.h"

#include "platform/device_screen.h"
#include "tests/platform/qt_app.h"

#include <QElapsedTimer>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace tarn::platform {
namespace {

class DirectDisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TestApp(); }
};

TEST_F(DirectDisplayTest, PropertiesOfTheDeviceScreen) {
    DirectDisplay display;
    EXPECT_EQ(display.Properties().cxWidth, 0u);  // not open yet
    EXPECT_EQ(display.BeginDraw(), nullptr);
    ASSERT_TRUE(display.Open(nullptr, kGxFullScreen));
    const DisplayRecord r = display.Properties();
    EXPECT_EQ(r.cxWidth, 240u);
    EXPECT_EQ(r.cyHeight, 320u);
    EXPECT_EQ(r.cbxPitch, 2);
    EXPECT_EQ(r.cbyPitch, 480);
    EXPECT_EQ(r.cBPP, 16);
    EXPECT_EQ(r.ffFormat, kfDirect | kfDirect565);

    // Nothing to draw on while suspended or after closing.
    display.Suspend();
    EXPECT_EQ(display.BeginDraw(), nullptr);
    display.Resume();
    uint8_t* memory = display.BeginDraw();
    ASSERT_NE(memory, nullptr);
    display.EndDraw();
    display.Close();
    EXPECT_EQ(display.BeginDraw(), nullptr);

    DirectDisplay none;
    none.SetAvailable(false);
    EXPECT_FALSE(none.Open(nullptr, kGxFullScreen));
}

// 5-6-5 of a 24-bit colour, as the full-screen view stores its strips.
uint16_t Rgb565(int r, int g, int b) {
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// Writes a picture into the memory through the pitches, from the calling thread: colour bands
// that change with x and y, and a white marker pixel at (x0, y0).
void DrawPicture(DirectDisplay& display, int x0, int y0) {
    uint8_t* memory = display.BeginDraw();
    ASSERT_NE(memory, nullptr);
    const DisplayRecord r = display.Properties();
    for (int y = 0; y < static_cast<int>(r.cyHeight); ++y)
        for (int x = 0; x < static_cast<int>(r.cxWidth); ++x) {
            const uint16_t pixel = (x == x0 && y == y0) ? 0xFFFF : Rgb565(x, y * 255 / 319, 0x80);
            std::memcpy(memory + x * r.cbxPitch + y * r.cbyPitch, &pixel, 2);
        }
    display.EndDraw();
}

// Counts its repaints.
class CountingSurface : public DisplaySurface {
public:
    using DisplaySurface::DisplaySurface;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        ++paints;
        DisplaySurface::paintEvent(e);
    }
};

// A picture written into the memory from a receive thread makes the surface repaint on the window
// thread, and shows in the surface's pixels.
TEST_F(DirectDisplayTest, PictureWrittenFromAnotherThreadShowsInTheWindow) {
    DirectDisplay display;
    ASSERT_TRUE(display.Open(nullptr, kGxFullScreen));
    CountingSurface surface(display, nullptr, Qt::FramelessWindowHint);
    DeviceScreen::Place(&surface);
    surface.show();
    QCoreApplication::processEvents();
    const int paintsBefore = surface.paints;

    auto repaintedAfter = [&surface](int paints) {
        QElapsedTimer clock;
        clock.start();
        while (surface.paints == paints && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return surface.paints > paints;
    };

    // Frames faster than the window paints ask for one repaint; a later frame asks again.
    std::thread receiver([&] {
        DrawPicture(display, 0, 0);
        DrawPicture(display, 1, 1);
    });
    receiver.join();
    EXPECT_TRUE(repaintedAfter(paintsBefore));
    const int paintsBetween = surface.paints;
    std::thread again([&] { DrawPicture(display, 7, 300); });
    again.join();
    EXPECT_TRUE(repaintedAfter(paintsBetween));

    const QImage shown = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(240, 320));
    EXPECT_EQ(shown, display.Snapshot().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(shown.pixel(7, 300), qRgb(255, 255, 255));
    // The 5-6-5 bands read back as the colours written, to 5 and 6 bits.
    const QRgb p = shown.pixel(200, 160);
    EXPECT_EQ(qRed(p) & 0xF8, 200 & 0xF8);
    EXPECT_EQ(qGreen(p) & 0xFC, (160 * 255 / 319) & 0xFC);
    EXPECT_EQ(qBlue(p) & 0xF8, 0x80);
}

}  // namespace
}  // namespace tarn::platform
