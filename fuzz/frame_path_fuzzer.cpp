// Fuzz target for the whole frame path: header reading, the acceptance rules, the decoder (key and
// partial pictures, macroblock map) and both colour conversions. The stream is started as the
// viewer starts it and, when the first byte asks for it, primed with a valid key picture; the same
// byte picks the decoder's vector path (best, SSE2, plain). The rest of the input is a sequence
// of payloads separated by "LVID".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/unitsim/encoder.h"
#include "video/colour_convert.h"
#include "video/frame_path.h"
#include "video/vector_paths.h"

namespace {

using namespace tarn::video;

// Presents as the viewer does: 214 x 160 converted to 24-bit pixels 224 wide, 320 x 240 drawn
// turned into a 240 x 320 16-bit screen through a mask.
struct Viewer : FrameAcknowledger, PicturePresenter {
    std::vector<uint8_t> picture = std::vector<uint8_t>(230400);
    std::vector<uint8_t> screen = std::vector<uint8_t>(240 * 320 * 2);
    std::vector<uint8_t> mask = std::vector<uint8_t>(320 * 240, 1);
    void AcknowledgeFrame() override {}
    void PresentPicture(const FrameDecoder& decoder, int width, int height) override {
        if (width == 214 && height == 160) {
            ConvertToBgr24(MakeConvertJob(decoder, 224, 160, picture.data(), 672));
        } else if (width == 320 && height == 240) {
            ConvertJob job = MakeConvertJob(decoder, 320, 240, screen.data(), 0);
            job.mask = mask.data();
            ConvertToRgb565Turned(job, 2, 480, 320);
        }
    }
};

std::vector<uint8_t> KeyPayload(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + (i / 640) * 3);
    const auto picture = tarn::unitsim::FromRgb(rgb.data(), width, height, width * 3);
    std::vector<uint8_t> data;
    tarn::unitsim::PictureEncoder(70).EncodeKey(picture.View(), data);
    return tarn::unitsim::MakeLiveVideoPayload(
        5, tarn::unitsim::MakeHeaderFields(true, width, height, 70), data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Viewer viewer;
    static FramePath path(viewer, viewer);
    static const std::vector<uint8_t> keys[2] = {KeyPayload(214, 160), KeyPayload(320, 240)};
    if (size == 0) return 0;
    static const VectorLevel kLevels[4] = {BestVectorLevel(), VectorLevel::Sse2,
                                           VectorLevel::Plain, BestVectorLevel()};
    SetVectorLevel(kLevels[(data[0] >> 2) & 3]);
    const int large = data[0] & 1;
    path.StartStream(0, 5001, large ? 320 : 214, large ? 240 : 160, 70, 100, 100);
    if (data[0] & 2) path.OnLiveVideo(keys[large].data(), keys[large].size());

    static const uint8_t kSeparator[4] = {'L', 'V', 'I', 'D'};
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    while (p <= end) {
        const uint8_t* next = std::search(p, end, kSeparator, kSeparator + 4);
        // An exact-size copy, so that a read past the payload is caught.
        const std::vector<uint8_t> payload(p, next);
        path.OnLiveVideo(payload.data(), payload.size());
        if (next == end) break;
        p = next + 4;
    }
    return 0;
}
