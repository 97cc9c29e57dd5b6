// No heap allocation per frame: a counting global operator new around a steady stream of key and
// partial pictures through the frame path, presented as the window does (24-bit conversion into a
// buffer made beforehand).
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/counting_new.h"
#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"
#include "video/frame_path.h"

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

    const long before = tarn::test::allocations.load();
    for (int i = 0; i < 50; ++i) {
        const auto& payload = i % 5 == 0 ? keyPayload : partialPayload;
        ASSERT_EQ(path.OnLiveVideo(payload.data(), payload.size()), 1);
    }
    EXPECT_EQ(tarn::test::allocations.load() - before, 0);
    EXPECT_EQ(window.presented, 51);
}

}  // namespace
}  // namespace tarn::video
