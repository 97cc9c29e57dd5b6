// The frame path's acceptance rules: what is acknowledged, what is decoded, when the decoder is
// set up again, and that the acknowledgement goes out before the picture is decoded.
#include "video/frame_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"

namespace tarn::video {
namespace {

// Records acknowledgements and presentations in one event list, so their order shows.
struct Recorder : FrameAcknowledger, PicturePresenter {
    std::vector<std::string> events;
    void AcknowledgeFrame() override { events.push_back("ack"); }
    void PresentPicture(const FrameDecoder& decoder, int width, int height) override {
        events.push_back("present " + std::to_string(width) + "x" + std::to_string(height) + " q" +
                         std::to_string(decoder.Quality()));
    }
};

class FramePathTest : public ::testing::Test {
protected:
    Recorder recorder;
    FramePath path{recorder, recorder};

    // A payload: header of `version` (with the magic), then a picture of the size coded at
    // `quality` (a key picture when extended, else a partial one coding every macroblock).
    static std::vector<uint8_t> Frame(bool extended, int width, int height, int quality,
                                      int version = 5) {
        const auto rgb = test::MakePicture(test::PictureKind::Scene, width, height);
        const auto picture = unitsim::FromRgb(rgb.data(), width, height, width * 3);
        std::vector<uint8_t> data;
        const unitsim::PictureEncoder encoder(quality);
        if (extended) {
            encoder.EncodeKey(picture.View(), data);
        } else {
            const size_t m = static_cast<size_t>((width + 15) / 16) * ((height + 15) / 16);
            encoder.EncodePartial(picture.View(), std::vector<bool>(m, true),
                                  std::vector<bool>(m, true), data);
        }
        return unitsim::MakeLiveVideoPayload(
            version, unitsim::MakeHeaderFields(extended, width, height, quality), data);
    }

    int Send(const std::vector<uint8_t>& payload) {
        return path.OnLiveVideo(payload.data(), payload.size());
    }
};

TEST_F(FramePathTest, DropsAndAcknowledges) {
    // No stream started: no decoder.
    EXPECT_EQ(Send(Frame(true, 214, 160, 70)), 0);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"ack"});
    EXPECT_TRUE(path.VideoFlowing());

    path.StartStream(0, 5001, 214, 160, 70, 100, 100);
    recorder.events.clear();
    // Waiting for the first key picture: partial pictures are dropped.
    EXPECT_EQ(Send(Frame(false, 214, 160, 70)), 0);
    // Another width than requested.
    EXPECT_EQ(Send(Frame(true, 320, 240, 70)), 0);
    // A header naming version 7, and one whose form does not fit the payload.
    auto unknown = Frame(true, 214, 160, 70);
    unknown[9] = 7;
    EXPECT_EQ(Send(unknown), 0);
    const auto whole = Frame(true, 214, 160, 70);
    EXPECT_EQ(path.OnLiveVideo(whole.data(), 35), 0);
    EXPECT_EQ(recorder.events, std::vector<std::string>(4, "ack"));

    // The first key picture, then partial pictures on top of it.
    recorder.events.clear();
    EXPECT_EQ(Send(Frame(true, 214, 160, 70)), 1);
    EXPECT_EQ(Send(Frame(false, 214, 160, 70)), 1);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"ack", "present 214x160 q70", "ack",
                                                         "present 214x160 q70"}));

    // Closing: ignored entirely.
    recorder.events.clear();
    path.SetClosing(true);
    EXPECT_EQ(Send(Frame(true, 214, 160, 70)), 0);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(FramePathTest, PayloadSizeLimit) {
    path.StartStream(0, 5001, 214, 160, 70, 100, 100);
    auto frame = Frame(true, 214, 160, 70);
    frame.resize(kMaxLiveVideoPayload - 1, 0);  // zeros after the picture are never reached
    EXPECT_EQ(Send(frame), 1);
    frame.resize(kMaxLiveVideoPayload, 0);
    recorder.events.clear();
    EXPECT_EQ(Send(frame), 0);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"ack"});
}

TEST_F(FramePathTest, QualityChangeSetsTheDecoderUpAgain) {
    path.StartStream(0, 5001, 214, 160, 70, 100, 100);
    const FrameDecoder* decoder = path.Parameters().decoder.get();
    EXPECT_EQ(Send(Frame(true, 214, 160, 70)), 1);
    EXPECT_EQ(decoder->Quality(), 70);
    EXPECT_EQ(Send(Frame(true, 214, 160, 40)), 1);
    EXPECT_EQ(path.Parameters().quality, 40);
    EXPECT_EQ(decoder->Quality(), 40);
    // A partial picture is decoded with the quality of the last key picture.
    EXPECT_EQ(Send(Frame(false, 214, 160, 40)), 1);
    EXPECT_EQ(recorder.events.back(), "present 214x160 q40");
    EXPECT_EQ(path.Parameters().decoder.get(), decoder);
}

TEST_F(FramePathTest, Height120IsDecodedAs128) {
    path.StartStream(0, 5001, 214, 120, 70, 100, 100);
    EXPECT_EQ(path.Parameters().decoder->Height(), 128);
    EXPECT_EQ(Send(Frame(true, 214, 120, 55)), 1);
    EXPECT_EQ(path.Parameters().decoder->Height(), 128);
    EXPECT_EQ(recorder.events.back(), "present 214x120 q55");
}

TEST_F(FramePathTest, KeyPictureOfAnotherHeightResizesThePlanes) {
    // Same quality, but 240 rows where the stream was set up for 160: the planes must grow
    // before the picture is decoded into them and presented.
    path.StartStream(0, 5001, 320, 160, 70, 100, 100);
    EXPECT_EQ(Send(Frame(true, 320, 240, 70)), 1);
    EXPECT_EQ(path.Parameters().decoder->Height(), 240);
}

TEST_F(FramePathTest, EveryHeaderVersionWithTheMagicReachesTheDecoder) {
    // Version 1 always says 640 x 496 and version 2 with the magic is never extended, so only
    // versions 3 to 6 can carry a stream the viewer shows.
    for (int version = 3; version <= 6; ++version) {
        SCOPED_TRACE(version);
        path.StartStream(0, 5001, 214, 160, 70, 100, 100);
        recorder.events.clear();
        EXPECT_EQ(Send(Frame(true, 214, 160, 70, version)), 1);
        EXPECT_EQ(Send(Frame(false, 214, 160, 70, version)), 1);
    }
    path.StartStream(0, 5001, 214, 160, 70, 100, 100);
    EXPECT_EQ(Send(Frame(true, 214, 160, 70, 1)), 0);
    path.StopStream();
    EXPECT_EQ(path.Parameters().decoder, nullptr);
    EXPECT_EQ(path.Parameters().width, 214);
    EXPECT_EQ(path.Parameters().quality, 50);
}

TEST(ReadFrameHeader, ScratchKeepsTheLastKeyPictureFields) {
    FrameHeaderScratch scratch;
    EXPECT_EQ(scratch.extended, 1);
    const auto key = unitsim::MakeLiveVideoPayload(
        3, unitsim::MakeHeaderFields(true, 214, 160, 70, 4), {1, 2, 3});
    const uint8_t* picture = ReadFrameHeader(key.data(), key.size(), &scratch);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture - key.data(), 33);
    EXPECT_EQ(scratch.width, 214);
    EXPECT_EQ(scratch.height, 160);
    EXPECT_EQ(scratch.quality, 70);
    EXPECT_EQ(scratch.channel, 4);
    const auto partial = unitsim::MakeLiveVideoPayload(
        3, unitsim::MakeHeaderFields(false, 0, 0, 0, 127), {1, 2, 3}, false);
    picture = ReadFrameHeader(partial.data(), partial.size(), &scratch);
    EXPECT_EQ(picture - partial.data(), 25);
    EXPECT_EQ(scratch.extended, 0);
    EXPECT_EQ(scratch.channel, 255);
    EXPECT_EQ(scratch.width, 214);
    EXPECT_EQ(scratch.quality, 70);
}

}  // namespace
}  // namespace tarn::video
