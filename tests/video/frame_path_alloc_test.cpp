// No heap allocation per frame: a counting global operator new around a steady stream of key and
// partial pictures through the frame path, presented as the window does (24-bit conversion into a
// buffer made beforehand).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"
#include "video/frame_path.h"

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
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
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

namespace tarn::video {
namespace {

struct Window : FrameAcknowledger, PicturePresenter {
    std::vector<uint8_t> picture = std::vector<uint8_t>(230400);
    int acks = 0, presented = 0;
    void AcknowledgeFrame() override { ++acks; }
    void PresentPicture(const FrameDecoder& decoder, int width, int height) override {
        ConvertToBgr24(MakeConvertJob(decoder, width, height, picture.data(), 672));
        ++presented;
    }
};

TEST(FramePathAllocations, NoneInSteadyState) {
    const int w = 214, h = 160;
    const auto rgb = test::MakePicture(test::PictureKind::Scene, w, h);
    const auto picture = unitsim::FromRgb(rgb.data(), w, h, w * 3);
    const unitsim::PictureEncoder encoder(70);
    std::vector<uint8_t> key, partial;
    encoder.EncodeKey(picture.View(), key);
    const size_t m = 14 * 10;
    std::vector<bool> some(m);
    for (size_t i = 0; i < m; ++i) some[i] = i % 4 == 1;
    encoder.EncodePartial(picture.View(), some, some, partial);
    const auto keyPayload =
        unitsim::MakeLiveVideoPayload(5, unitsim::MakeHeaderFields(true, w, h, 70), key);
    const auto partialPayload =
        unitsim::MakeLiveVideoPayload(5, unitsim::MakeHeaderFields(false, w, h, 70), partial);

    Window window;
    FramePath path(window, window);
    path.StartStream(0, 5001, w, h, 70, 100, 100);
    path.OnLiveVideo(keyPayload.data(), keyPayload.size());  // warm-up: tables built

    const long before = allocations.load();
    for (int i = 0; i < 50; ++i) {
        const auto& payload = i % 5 == 0 ? keyPayload : partialPayload;
        ASSERT_EQ(path.OnLiveVideo(payload.data(), payload.size()), 1);
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_EQ(window.presented, 51);
}

}  // namespace
}  // namespace tarn::video
