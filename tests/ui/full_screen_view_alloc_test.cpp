// No heap allocation per picture in full view: a counting global operator new around pictures
// drawn through the view, as the frame path draws them in full view, with and without its window.
#include "ui/full_screen_view.h"

#include "platform/direct_display.h"
#include "tests/platform/qt_app.h"
#include "tests/support/counting_new.h"
#include "tests/video/jpeg_oracle.h"
#include "tests/video/test_pictures.h"
#include "video/frame_decoder.h"
#include "video/frame_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn::ui {
namespace {

TEST(FullScreenViewAllocations, NonePerPicture) {
    test::TestApp();
    const auto rgb = video::test::MakePicture(video::test::PictureKind::Camera, 320, 240);
    const auto scan = video::test::ScanData(video::test::EncodeJpeg(rgb, 320, 240, 70));
    video::FrameDecoder decoder;
    decoder.Configure(320, 240, 70);
    decoder.Decode(true, 70, video::FrameDecoder::kMode, scan.data(), scan.size());
    std::vector<uint8_t> pictureBuffer(230400);
    const video::ConvertJob job =
        video::MakeConvertJob(decoder, 320, 240, pictureBuffer.data(), 960);

    platform::DirectDisplay display;
    ASSERT_TRUE(display.Open(nullptr, platform::kGxFullScreen));
    FullScreenView view(0, nullptr, nullptr, display);
    view.DrawPicture(job);
    long before = tarn::test::allocations.load();
    for (int i = 0; i < 20; ++i)
        view.DrawPicture(job);
    EXPECT_EQ(tarn::test::allocations.load() - before, 0);

    // With the window open, the display asks it to repaint: one request while one is pending,
    // however many pictures come before the window thread paints.
    view.Create();
    view.DrawPicture(job);
    QCoreApplication::processEvents();
    before = tarn::test::allocations.load();
    for (int i = 0; i < 20; ++i)
        view.DrawPicture(job);
    EXPECT_LE(tarn::test::allocations.load() - before, 1);
    view.Close();
}

}  // namespace
}  // namespace tarn::ui
