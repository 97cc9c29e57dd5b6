// No heap allocation per picture in full view: a counting global operator new around pictures
// drawn through the view, as the frame path draws them in full view, with and without its window.
#include "ui/full_screen_view.h"

#include "platform/direct_display.h"
#include "tests/platform/qt_app.h"
#include "tests/video/jpeg_oracle.h"
#include "tests/video/test_pictures.h"
#include "video/frame_decoder.h"
#include "video/frame_path.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> allocations{0};
}  // namespace

// The replacement operators below pair malloc with free; GCC, seeing library code inline a delete
// of memory it believes came from the built-in operator new, warns of a mismatch that is not there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    allocations.fetch_add(1);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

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
    long before = allocations.load();
    for (int i = 0; i < 20; ++i)
        view.DrawPicture(job);
    EXPECT_EQ(allocations.load() - before, 0);

    // With the window open, the display asks it to repaint: one request while one is pending,
    // however many pictures come before the window thread paints.
    view.Create();
    view.DrawPicture(job);
    QCoreApplication::processEvents();
    before = allocations.load();
    for (int i = 0; i < 20; ++i)
        view.DrawPicture(job);
    EXPECT_LE(allocations.load() - before, 1);
    view.Close();
}

}  // namespace
}  // namespace tarn::ui
