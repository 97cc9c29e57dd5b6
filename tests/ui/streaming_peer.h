// Pictures a test plays the unit's part with: one key picture of a size as the `<LiveVideo>`
// envelope a unit sends, and the same picture as the viewer shows it once decoded (its own
// decoder and the 24-bit conversion, independent of the window); and a viewer-with-peer fixture
// whose window already shows that picture, in the window or in the full view.
#pragma once

#include "tests/support/loopback_peer.h"
#include "tests/ui/viewer_fixture.h"
#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"
#include "video/colour_convert.h"
#include "video/frame_decoder.h"
#include "video/frame_path.h"

#include <QImage>

#include <cstring>
#include <string>
#include <vector>

namespace tarn::test {

inline constexpr int kPeerPictureQuality = 70;

// One 16-bit pixel of the display memory's picture.
inline uint16_t PixelAt(const QImage& memory, int x, int y) {
    uint16_t v;
    std::memcpy(&v, memory.constScanLine(y) + 2 * x, 2);
    return v;
}

// Pixels of the display memory that are not black, outside the full view's strips (the 16 x 64
// at the top left).
inline int LitOutsideStrips(const QImage& memory) {
    int lit = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x)
            lit += !(x < 16 && y < 64) && PixelAt(memory, x, y) != 0;
    return lit;
}

// The entropy-coded key picture, as the unit's encoder makes it.
inline std::vector<uint8_t> KeyPictureData(int width, int height) {
    const auto rgb = video::test::MakePicture(video::test::PictureKind::Camera, width, height);
    const auto picture = unitsim::FromRgb(rgb.data(), width, height, width * 3);
    std::vector<uint8_t> data;
    unitsim::PictureEncoder(kPeerPictureQuality).EncodeKey(picture.View(), data);
    return data;
}

// One key picture of the given size, as a `<LiveVideo>` envelope.
inline std::string FrameEnvelope(int width, int height) {
    const auto payload = unitsim::MakeLiveVideoPayload(
        5, unitsim::MakeHeaderFields(true, width, height, kPeerPictureQuality),
        KeyPictureData(width, height));
    return Envelope("<LiveVideo>" + std::string(payload.begin(), payload.end()));
}

// The same picture decoded and converted to 24 bits, upright.
inline QImage DecodedKeyPicture(int width, int height) {
    video::BuildColourTables();
    video::FrameDecoder decoder;
    decoder.Configure(width, height, kPeerPictureQuality);
    const std::vector<uint8_t> data = KeyPictureData(width, height);
    decoder.Decode(true, kPeerPictureQuality, video::FrameDecoder::kMode, data.data(), data.size());
    const int stride = width * 3;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * height + 64);
    video::ConvertToBgr24(video::MakeConvertJob(decoder, width, height, rows.data(), stride));
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rows.data() + static_cast<size_t>(y) * stride, stride);
    return image;
}

// The window connected to the peer, a camera status and one picture shown.
class StreamingPeerFixture : public ViewerPeerFixture {
protected:
    void Streaming(uint32_t readTimeoutMs = 10000) {
        ConnectPeer(readTimeoutMs);
        Unit("<CamInfo><Camera>0</Camera></CamInfo>");
        Unit(FrameEnvelope(214, 160), false);
        ASSERT_TRUE(WaitUntil([&] { return window_->PresentedPictures() > 0; }));
        ASSERT_TRUE(WaitUntil(
            [&] { return window_->Button(ui::kFullViewButton)->State() == ui::ButtonState::Normal; }));
        Sent();
    }

    // Then the full view with one 320 x 240 picture in it.
    void EnterFullView() {
        window_->Send(ui::kMsgFullViewButton, 0, 0);
        ASSERT_TRUE(window_->FullViewActive());
        Sent();
        Unit(FrameEnvelope(320, 240), false);
        ASSERT_TRUE(WaitUntil([&] { return window_->PresentedPictures() > 0; }));
    }
};

}  // namespace tarn::test
