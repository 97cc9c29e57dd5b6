// The frame path under two threads, as the viewer runs it: a receive thread delivers frames while
// the window thread reads the picture under the frame lock, restarts the stream with another
// quality and size, stops it, and finally closes. Run under ThreadSanitizer (label "threads").
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"
#include "video/frame_path.h"

namespace tarn::video {
namespace {

struct Window : FrameAcknowledger, PicturePresenter {
    std::vector<uint8_t> picture = std::vector<uint8_t>(230400);
    std::atomic<int> acks{0};
    int presented = 0;  // under the frame lock
    void AcknowledgeFrame() override { acks.fetch_add(1); }
    void PresentPicture(const FrameDecoder& decoder, int width, int height) override {
        if (width == 214 && height == 160) {
            ConvertToBgr24(MakeConvertJob(decoder, 224, 160, picture.data(), 672));
            ++presented;
        }
    }
};

std::vector<uint8_t> Payload(bool key, int quality, int width, int height) {
    const auto rgb = test::MakePicture(test::PictureKind::Camera, width, height);
    const auto picture = unitsim::FromRgb(rgb.data(), width, height, width * 3);
    std::vector<uint8_t> data;
    const unitsim::PictureEncoder encoder(quality);
    const size_t m = static_cast<size_t>((width + 15) / 16) * ((height + 15) / 16);
    if (key) {
        encoder.EncodeKey(picture.View(), data);
    } else {
        std::vector<bool> some(m);
        for (size_t i = 0; i < m; ++i) some[i] = i % 3 == 0;
        encoder.EncodePartial(picture.View(), some, some, data);
    }
    return unitsim::MakeLiveVideoPayload(
        5, unitsim::MakeHeaderFields(key, width, height, quality), data);
}

TEST(FramePathThreads, ReceiveThreadAndWindowThread) {
    const std::vector<std::vector<uint8_t>> frames = {
        Payload(true, 70, 214, 160), Payload(false, 70, 214, 160), Payload(true, 40, 214, 160),
        Payload(false, 40, 214, 160), Payload(true, 70, 320, 240)};
    Window window;
    FramePath path(window, window);
    path.StartStream(0, 5001, 214, 160, 70, 100, 100);

    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        for (size_t i = 0; !stop.load(); ++i) {
            const auto& f = frames[i % frames.size()];
            path.OnLiveVideo(f.data(), f.size());
        }
    });
    uint32_t checksum = 0;
    for (int i = 0; i < 300; ++i) {
        {
            std::lock_guard lock(path.FrameLock());  // the paint copies under the lock
            for (size_t j = 0; j < window.picture.size(); j += 997) checksum += window.picture[j];
        }
        if (i % 50 == 10) path.StartStream(1, 5001, 214, 160, 40 + i % 30, 100, 100);
        if (i % 50 == 20) path.StartStream(1, 5001, 320, 240, 70, 100, 100);
        if (i % 50 == 30) path.StopStream();
        if (i % 50 == 40) path.StartStream(0, 5001, 214, 160, 70, 100, 100);
        std::this_thread::yield();
    }
    // A slow machine may not have delivered a whole frame yet: give the receiver the stream it
    // presents and wait (bounded) until it has drawn one, so that the check below is about the
    // path and not about scheduling.
    path.StartStream(0, 5001, 214, 160, 70, 100, 100);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(path.FrameLock());
            if (window.presented > 0) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    path.SetClosing(true);
    const int acksAtClose = window.acks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.store(true);
    receiver.join();
    // Closing: frames are ignored, not even acknowledged (one may have been in flight).
    EXPECT_LE(window.acks.load(), acksAtClose + 1);
    std::lock_guard lock(path.FrameLock());
    EXPECT_GT(window.presented, 0);
    (void)checksum;
}

}  // namespace
}  // namespace tarn::video
