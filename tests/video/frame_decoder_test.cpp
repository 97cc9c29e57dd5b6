// The picture decoder against libjpeg-turbo (its C path, fast integer IDCT, no fancy upsampling):
// planes and 24-bit pixels equal byte for byte on key pictures; partial pictures take coded
// macroblocks from the new picture and keep the others; damaged data stays within its bounds.
#include "video/frame_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/video/jpeg_oracle.h"
#include "tests/video/test_pictures.h"
#include "tools/unitsim/encoder.h"
#include "video/colour_convert.h"
#include "video/frame_path.h"
#include "video/jpeg_tables.h"
#include "video/vector_paths.h"

namespace tarn::video {
namespace {

using test::PictureKind;

struct Size {
    int width, height;
};

// Compares a width x height area of two planes.
::testing::AssertionResult SameArea(const uint8_t* a, int strideA, const uint8_t* b, int strideB,
                                    int width, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (a[y * strideA + x] != b[y * strideB + x]) {
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y
                       << "): " << int(a[y * strideA + x]) << " vs " << int(b[y * strideB + x]);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(FrameDecoder, KeyPicturesEqualLibjpegTurbo) {
    test::UseLibjpegCPath();
    const Size sizes[] = {{214, 160}, {320, 240}};
    const PictureKind kinds[] = {PictureKind::Scene, PictureKind::Camera, PictureKind::Noise,
                                 PictureKind::HardEdges};
    const int qualities[] = {1, 5, 20, 50, 70, 85, 95, 100};
    FrameDecoder decoder;
    for (int level = 0; level <= static_cast<int>(BestVectorLevel()); ++level) {
        SetVectorLevel(static_cast<VectorLevel>(level));
        for (Size size : sizes) {
            for (PictureKind kind : kinds) {
                const auto rgb = test::MakePicture(kind, size.width, size.height);
                for (int quality : qualities) {
                    SCOPED_TRACE(::testing::Message()
                                 << "vector level " << level << " " << size.width << "x"
                                 << size.height << " kind " << int(kind) << " quality " << quality);
                    const auto jpeg = test::EncodeJpeg(rgb, size.width, size.height, quality);
                    const auto scan = test::ScanData(jpeg);
                    ASSERT_TRUE(decoder.Configure(size.width, size.height, quality));
                    decoder.Decode(true, quality, FrameDecoder::kMode, scan.data(), scan.size());

                    const auto raw = test::DecodeRawPlanes(jpeg);
                    const int cw = (size.width + 1) / 2, ch = (size.height + 1) / 2;
                    EXPECT_TRUE(SameArea(decoder.Y(), decoder.LumaStride(), raw.y.data(),
                                         raw.lumaStride, size.width, size.height));
                    EXPECT_TRUE(SameArea(decoder.Cb(), decoder.ChromaStride(), raw.cb.data(),
                                         raw.chromaStride, cw, ch));
                    EXPECT_TRUE(SameArea(decoder.Cr(), decoder.ChromaStride(), raw.cr.data(),
                                         raw.chromaStride, cw, ch));

                    std::vector<uint8_t> bgr(static_cast<size_t>(size.width) * size.height * 3);
                    ConvertToBgr24(MakeConvertJob(decoder, size.width, size.height, bgr.data(),
                                                  size.width * 3));
                    const auto expected = test::DecodeBgr(jpeg);
                    EXPECT_TRUE(SameArea(bgr.data(), size.width * 3, expected.data(),
                                         size.width * 3, size.width * 3, size.height));
                }
            }
        }
    }
    SetVectorLevel(BestVectorLevel());
}

TEST(FrameDecoder, QualityScalesTheBaseTables) {
    EXPECT_EQ(QualityScale(50), 100);
    EXPECT_EQ(QualityScale(100), 0);
    EXPECT_EQ(QualityScale(0), 5000);
    EXPECT_EQ(QualityScale(-7), 5000);
    EXPECT_EQ(QualityScale(130), 0);
    EXPECT_EQ(QualityScale(10), 500);
    const auto q50 = ScaledQuantTable(kLuminanceQuant, 50);
    EXPECT_TRUE(std::equal(q50.begin(), q50.end(), kLuminanceQuant));
    const auto q100 = ScaledQuantTable(kChrominanceQuant, 100);
    EXPECT_TRUE(std::all_of(q100.begin(), q100.end(), [](uint8_t v) { return v == 1; }));
    const auto q1 = ScaledQuantTable(kLuminanceQuant, 1);
    EXPECT_TRUE(std::all_of(q1.begin(), q1.end(), [](uint8_t v) { return v == 255; }));
}

// A decoder holding the planes of one key picture coded by the simulator's encoder.
struct Decoded {
    FrameDecoder decoder;
    Decoded(const unitsim::YCbCrPicture& picture, int quality) {
        std::vector<uint8_t> data;
        unitsim::PictureEncoder(quality).EncodeKey(picture.View(), data);
        decoder.Configure(picture.width, picture.height, quality);
        decoder.Decode(true, quality, FrameDecoder::kMode, data.data(), data.size());
    }
};

// The planes expected after a partial picture: per macroblock, the new picture's samples where
// its flag is set, the old ones elsewhere.
std::vector<uint8_t> Merge(const FrameDecoder& before, const FrameDecoder& after,
                           const std::vector<bool>& luma, const std::vector<bool>& chroma) {
    std::vector<uint8_t> out(before.Planes(), before.Planes() + before.PlaneBytes());
    const int columns = before.LumaStride() / 16;
    const size_t chromaBase = static_cast<size_t>(before.Cr() - before.Planes());
    const size_t cbBase = static_cast<size_t>(before.Cb() - before.Planes());
    for (size_t i = 0; i < luma.size(); ++i) {
        const int mx = static_cast<int>(i) % columns, my = static_cast<int>(i) / columns;
        if (luma[i]) {
            for (int r = 0; r < 16; ++r) {
                const size_t at = static_cast<size_t>(my * 16 + r) * before.LumaStride() + mx * 16;
                std::memcpy(&out[at], after.Planes() + at, 16);
            }
        }
        if (chroma[i]) {
            for (size_t base : {chromaBase, cbBase}) {
                for (int r = 0; r < 8; ++r) {
                    const size_t at =
                        base + static_cast<size_t>(my * 8 + r) * before.ChromaStride() + mx * 8;
                    std::memcpy(&out[at], after.Planes() + at, 8);
                }
            }
        }
    }
    return out;
}

TEST(FrameDecoder, PartialPicturesReplaceOnlyCodedMacroblocks) {
    struct Case {
        const char* name;
        Size size;
        std::vector<bool> (*luma)(size_t m);
        std::vector<bool> (*chroma)(size_t m);
    };
    const Case cases[] = {
        {"nothing coded",
         {214, 160},
         [](size_t m) { return std::vector<bool>(m, false); },
         [](size_t m) {
             return std::vector<bool>(m, false);
         }},
        {"everything coded (runs over 255)",
         {320, 240},
         [](size_t m) { return std::vector<bool>(m, true); },
         [](size_t m) {
             return std::vector<bool>(m, true);
         }},
        {"luma and chroma differ",
         {214, 160},
         [](size_t m) {
             std::vector<bool> f(m);
             for (size_t i = 0; i < m; ++i) f[i] = i % 3 == 0;
             return f;
         },
         [](size_t m) {
             std::vector<bool> f(m);
             for (size_t i = 0; i < m; ++i) f[i] = i % 5 < 2;
             return f;
         }},
        {"a block of macroblocks",
         {320, 240},
         [](size_t m) {
             std::vector<bool> f(m);
             for (size_t i = 0; i < m; ++i) f[i] = (i % 20) >= 5 && (i % 20) < 12 && i / 20 > 4;
             return f;
         },
         [](size_t m) {
             std::vector<bool> f(m);
             for (size_t i = 0; i < m; ++i) f[i] = i < 255 || i == m - 1;
             return f;
         }},
    };
    const int quality = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = c.size.width, h = c.size.height;
        const auto first = test::MakePicture(PictureKind::Scene, w, h, 1);
        const auto second = test::MakePicture(PictureKind::Noise, w, h, 7);
        const auto a = unitsim::FromRgb(first.data(), w, h, w * 3);
        const auto b = unitsim::FromRgb(second.data(), w, h, w * 3);
        const size_t m = static_cast<size_t>((w + 15) / 16) * ((h + 15) / 16);
        const auto luma = c.luma(m), chroma = c.chroma(m);

        Decoded stream(a, quality);  // the stream so far: picture a
        const Decoded before(a, quality);
        const Decoded full(b, quality);
        std::vector<uint8_t> partial;
        unitsim::PictureEncoder(quality).EncodePartial(b.View(), luma, chroma, partial);
        stream.decoder.Decode(false, quality, FrameDecoder::kMode, partial.data(), partial.size());

        const auto expected = Merge(before.decoder, full.decoder, luma, chroma);
        ASSERT_EQ(stream.decoder.PlaneBytes(), expected.size());
        EXPECT_EQ(0, std::memcmp(stream.decoder.Planes(), expected.data(), expected.size()));
    }
}

TEST(FrameDecoder, MapRunsOfZeroOnlyToggle) {
    // One macroblock: map 0x00 (not coded), run 0 (toggle to coded), run 2 (luma and chroma).
    const auto rgb = test::MakePicture(PictureKind::Scene, 16, 16);
    const auto picture = unitsim::FromRgb(rgb.data(), 16, 16, 48);
    std::vector<uint8_t> key;
    unitsim::PictureEncoder(50).EncodeKey(picture.View(), key);
    std::vector<uint8_t> partial = {0x00, 0x00, 0x02};
    partial.insert(partial.end(), key.begin(), key.end());

    const Decoded expected(picture, 50);
    FrameDecoder decoder;
    decoder.Configure(16, 16, 50);
    decoder.Decode(false, 50, FrameDecoder::kMode, partial.data(), partial.size());
    EXPECT_EQ(0, std::memcmp(decoder.Planes(), expected.decoder.Planes(), decoder.PlaneBytes()));
}

TEST(FrameDecoder, DamagedDataStaysInBounds) {
    const auto rgb = test::MakePicture(PictureKind::Scene, 320, 240);
    const auto picture = unitsim::FromRgb(rgb.data(), 320, 240, 960);
    std::vector<uint8_t> key;
    unitsim::PictureEncoder(70).EncodeKey(picture.View(), key);
    const Decoded full(picture, 70);

    // Cut short: the macroblocks before the cut are decoded as in the whole picture, the last
    // rows keep the planes' earlier samples (zero after Configure).
    FrameDecoder decoder;
    decoder.Configure(320, 240, 70);
    const std::vector<uint8_t> cut(key.begin(),
                                   key.begin() + static_cast<ptrdiff_t>(key.size() / 2));
    decoder.Decode(true, 70, FrameDecoder::kMode, cut.data(), cut.size());
    EXPECT_EQ(0, std::memcmp(decoder.Y(), full.decoder.Y(), 320 * 16));
    EXPECT_EQ(0, decoder.Y()[320 * 239 + 319]);

    // A map whose runs overshoot its end, a map cut short, nothing at all, and all-0xFF data
    // (which decodes as long codes): no read or write outside the buffers (checked under ASan).
    const std::vector<std::vector<uint8_t>> damaged = {
        {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x01, 0x05},
        {},
        std::vector<uint8_t>(4000, 0xFF),
    };
    for (const auto& data : damaged) {
        decoder.Decode(false, 70, FrameDecoder::kMode, data.data(), data.size());
        decoder.Decode(true, 70, FrameDecoder::kMode, data.data(), data.size());
    }
    // Unconfigured or another mode: nothing happens.
    FrameDecoder idle;
    idle.Decode(true, 70, FrameDecoder::kMode, key.data(), key.size());
    EXPECT_EQ(idle.Planes(), nullptr);
    decoder.Decode(true, 70, 1, nullptr, 0);
}

// The vector paths must give the plain path's bytes on any data, not only on well-formed pictures.
// Damaged data gives terms of any size, DC predictors that wrap and blocks on either side of the
// 16-bit transform's limit, most of all with the coarse multipliers of quality 1. Each stream runs
// on every level from a fresh decoder, so that partial pictures build on equal planes.
TEST(FrameDecoder, VectorPathsEqualThePlainOneOnDamagedData) {
    struct Stream {
        const char* name;
        int width, height;
        std::vector<std::vector<uint8_t>> payloads;  // key pictures, but every third one partial
    };
    std::mt19937 random(20261212);
    const auto flipBits = [&](std::vector<uint8_t> data, int count) {
        for (int j = 0; j < count; ++j)
            data[random() % data.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
        return data;
    };
    std::vector<Stream> streams;

    // Hard edges at quality 100 with a byte in every 13 changed.
    const auto edges = test::MakePicture(PictureKind::HardEdges, 64, 48);
    std::vector<uint8_t> flipped = test::ScanData(test::EncodeJpeg(edges, 64, 48, 100));
    for (size_t i = 7; i < flipped.size(); i += 13)
        flipped[i] ^= 0x5A;
    streams.push_back({"flipped hard edges", 64, 48, {flipped}});

    // Fine detail with a few bits flipped.
    const auto noise = test::MakePicture(PictureKind::Noise, 320, 240);
    const auto picture = unitsim::FromRgb(noise.data(), 320, 240, 960);
    std::vector<uint8_t> key;
    unitsim::PictureEncoder(100).EncodeKey(picture.View(), key);
    streams.push_back({"flipped noise", 320, 240, {}});
    for (int i = 0; i < 4; ++i)
        streams.back().payloads.push_back(flipBits(key, 8));

    // Random bytes, as key pictures and as partial ones (whose first bytes are then a map).
    streams.push_back({"random", 320, 240, {}});
    for (int i = 0; i < 24; ++i) {
        std::vector<uint8_t> p(static_cast<size_t>(random() % 6000));
        for (auto& b : p)
            b = static_cast<uint8_t>(random());
        streams.back().payloads.push_back(std::move(p));
    }

    for (const Stream& stream : streams) {
        for (const int quality : {1, 70, 100}) {
            SCOPED_TRACE(::testing::Message() << stream.name << ", quality " << quality);
            std::vector<std::vector<uint8_t>> planes[3];
            for (int level = 0; level <= static_cast<int>(BestVectorLevel()); ++level) {
                SetVectorLevel(static_cast<VectorLevel>(level));
                FrameDecoder decoder;
                ASSERT_TRUE(decoder.Configure(stream.width, stream.height, quality));
                for (size_t i = 0; i < stream.payloads.size(); ++i) {
                    const auto& p = stream.payloads[i];
                    decoder.Decode(i % 3 != 1, quality, FrameDecoder::kMode, p.data(), p.size());
                    planes[level].emplace_back(decoder.Planes(),
                                               decoder.Planes() + decoder.PlaneBytes());
                    if (level > 0) {
                        EXPECT_TRUE(planes[level][i] == planes[0][i])
                            << "vector level " << level << ", payload " << i;
                    }
                }
            }
        }
    }
    SetVectorLevel(BestVectorLevel());
}

TEST(FrameDecoder, ConfigureSizesPlanesAndMap) {
    FrameDecoder decoder;
    ASSERT_TRUE(decoder.Configure(214, 160, 70));
    EXPECT_EQ(decoder.LumaStride(), 224);
    EXPECT_EQ(decoder.ChromaStride(), 112);
    EXPECT_EQ(decoder.PlaneBytes(), 224u * 160 * 3 / 2);
    EXPECT_EQ(decoder.Cr() - decoder.Planes(), 224 * 160);
    EXPECT_EQ(decoder.Cb() - decoder.Cr(), 112 * 80);
    // Taken as 16-bit signed values: a negative size is refused.
    EXPECT_FALSE(decoder.Configure(0x10000 + 0x8000, 16, 50));
    EXPECT_FALSE(decoder.Configured());
    EXPECT_TRUE(decoder.Configure(0x10000 + 214, 0x10000 + 128, 70));
    EXPECT_EQ(decoder.Width(), 214);
    EXPECT_EQ(decoder.Height(), 128);
    decoder.Release();
    EXPECT_FALSE(decoder.Configured());
}

}  // namespace
}  // namespace tarn::video
