// The image object: colour counts, negative heights, refused headers.
#include "ui/image_object.h"

#include "tests/platform/qt_app.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace tarn::ui {
namespace {

using platform::BitmapInfo;
using platform::BitmapInfoHeader;
using platform::RgbQuad;

BitmapInfoHeader Header(int32_t width, int32_t height, uint16_t bits, uint32_t used = 0,
                        uint32_t compression = platform::kBiRgb) {
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = bits;
    h.biClrUsed = used;
    h.biCompression = compression;
    return h;
}

class ImageObjectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TestApp(); }

    // Draws the image at (x, y) of a grey 40 x 20 target and returns the target.
    static QImage DrawOnGrey(const ImageObject& image, int x, int y, bool* drawn = nullptr) {
        QImage target(40, 20, QImage::Format_RGB32);
        target.fill(qRgb(128, 128, 128));
        QPainter painter(&target);
        const bool ok = image.Draw(painter, x, y);
        if (drawn)
            *drawn = ok;
        return target;
    }
};

TEST_F(ImageObjectTest, ColourCounts) {
    const struct {
        uint16_t bits;
        uint32_t used;
        uint32_t count;
    } cases[] = {{1, 0, 2},   {2, 0, 4},   {4, 0, 16},  {8, 0, 256}, {8, 17, 17}, {8, 300, 256},
                 {16, 0, 3},  {32, 0, 3},  {16, 1, 1},  {24, 0, 0},  {24, 5, 0},  {7, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ImageObject::ColourCountFor(Header(4, 4, c.bits, c.used)), c.count)
            << c.bits << " bits, " << c.used << " used";
}

// Only the colour entries in use are taken, and never more than the caller gave.
TEST_F(ImageObjectTest, TakesTheColourEntriesInUse) {
    std::vector<RgbQuad> table(256);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = {static_cast<uint8_t>(i), 0, 0, 0};
    ImageObject image;

    ASSERT_TRUE(image.Create(Header(4, 4, 8, 17), table, {}));
    ASSERT_EQ(image.Colours().size(), 17u);
    EXPECT_EQ(image.Colours()[16].rgbBlue, 16);

    // A full 8-bit table: all 256 entries and no more.
    ASSERT_TRUE(image.Create(Header(4, 4, 8), table, {}));
    EXPECT_EQ(image.ColourCount(), 256u);
    EXPECT_EQ(image.Colours()[255].rgbBlue, 255);

    // The window's picture header: 24 bits and one (unused) colour entry.
    BitmapInfo info{Header(214, -160, 24), {{1, 2, 3, 0}}};
    ASSERT_TRUE(image.Create(info, {}));
    EXPECT_EQ(image.ColourCount(), 0u);
    // An image size of 0 becomes the size of the rows: 214 pixels take 644 bytes.
    EXPECT_EQ(image.Header().biSizeImage, 644u * 160);
    EXPECT_EQ(image.Pixels().size(), 644u * 160);
}

TEST_F(ImageObjectTest, NegativeHeightIsTopDownPositiveBottomUp) {
    // Three rows of two pixels (8 bytes a row with padding): red, green, blue rows in memory.
    std::vector<uint8_t> rows(8 * 3, 0);
    const QRgb colours[3] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 2; ++x) {
            rows[static_cast<size_t>(r * 8 + x * 3)] = static_cast<uint8_t>(qBlue(colours[r]));
            rows[static_cast<size_t>(r * 8 + x * 3 + 1)] = static_cast<uint8_t>(qGreen(colours[r]));
            rows[static_cast<size_t>(r * 8 + x * 3 + 2)] = static_cast<uint8_t>(qRed(colours[r]));
        }
    for (int32_t height : {-3, 3}) {
        SCOPED_TRACE(height);
        ImageObject image;
        ASSERT_TRUE(image.Create(Header(2, height, 24), {}, rows));
        const QImage target = DrawOnGrey(image, 32, 5);
        for (int r = 0; r < 3; ++r) {
            const QRgb expected = colours[height < 0 ? r : 2 - r];
            EXPECT_EQ(target.pixel(32, 5 + r), expected) << r;
            EXPECT_EQ(target.pixel(33, 5 + r), expected) << r;
        }
        // |height| rows and width columns, nothing around them.
        EXPECT_EQ(target.pixel(31, 5), qRgb(128, 128, 128));
        EXPECT_EQ(target.pixel(34, 5), qRgb(128, 128, 128));
        EXPECT_EQ(target.pixel(32, 4), qRgb(128, 128, 128));
        EXPECT_EQ(target.pixel(32, 8), qRgb(128, 128, 128));
    }
}

TEST_F(ImageObjectTest, DepthsAndColourTables) {
    const RgbQuad table[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    const struct {
        const char* what;
        BitmapInfoHeader header;
        std::vector<RgbQuad> colours;
        std::vector<uint8_t> row;  // one row, top-down
        std::vector<QRgb> expected;
    } cases[] = {
        {"1 bit", Header(3, -1, 1), {table[0], table[1]}, {0xA0, 0, 0, 0},
         {qRgb(255, 0, 0), qRgb(0, 0, 0), qRgb(255, 0, 0)}},
        {"2 bits", Header(4, -1, 2), {table, table + 4}, {0x1B, 0, 0, 0},
         {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}},
        {"4 bits", Header(3, -1, 4), {table, table + 4}, {0x31, 0x20, 0, 0},
         {qRgb(0, 0, 255), qRgb(255, 0, 0), qRgb(0, 255, 0)}},
        // Index 3 lies beyond the 3 colours used: black.
        {"8 bits, 3 used", Header(2, -1, 8, 3), {table, table + 4}, {2, 3, 0, 0},
         {qRgb(0, 255, 0), qRgb(0, 0, 0)}},
        {"16 bits 5-5-5", Header(2, -1, 16), {}, {0x00, 0x7C, 0x1F, 0x00},
         {qRgb(255, 0, 0), qRgb(0, 0, 255)}},
        {"16 bits 5-6-5 masks", Header(2, -1, 16, 0, platform::kBiBitfields),
         {{0x00, 0xF8, 0, 0}, {0xE0, 0x07, 0, 0}, {0x1F, 0, 0, 0}}, {0xE0, 0x07, 0x00, 0xF8},
         {qRgb(0, 255, 0), qRgb(255, 0, 0)}},
        {"32 bits", Header(1, -1, 32), {}, {10, 20, 30, 0}, {qRgb(30, 20, 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageObject image;
        ASSERT_TRUE(image.Create(c.header, c.colours, c.row));
        const QImage target = DrawOnGrey(image, 0, 0);
        for (size_t x = 0; x < c.expected.size(); ++x)
            EXPECT_EQ(target.pixel(static_cast<int>(x), 0), c.expected[x]) << x;
    }
}

TEST_F(ImageObjectTest, RefusesWhatNoImageCanBeMadeOf) {
    const BitmapInfoHeader bad[] = {Header(0, 4, 24), Header(4, 0, 24), Header(4, 4, 7),
                                    Header(4, 4, 8, 0, 1 /* run-length */),
                                    Header(100000, 4, 24), Header(4, INT32_MIN, 24)};
    for (const BitmapInfoHeader& h : bad) {
        ImageObject image;
        ASSERT_TRUE(image.Create(Header(2, 2, 24), {}, {}));
        EXPECT_FALSE(image.Create(h, {}, {}));
        EXPECT_FALSE(image.HasBitmap());
        EXPECT_EQ(image.Header().biWidth, 0);
        bool drawn = true;
        const QImage target = DrawOnGrey(image, 0, 0, &drawn);
        EXPECT_FALSE(drawn);
        EXPECT_EQ(target.pixel(0, 0), qRgb(128, 128, 128));
    }
}

// The pixels copied are bounded by the memory and by the rows given, whatever the header's image
// size claims.
TEST_F(ImageObjectTest, CopiesNoMoreThanItHas) {
    BitmapInfoHeader h = Header(1, -2, 24);
    h.biSizeImage = 1000;
    const std::vector<uint8_t> rows = {0, 0, 255, 0};  // first row only: red
    ImageObject image;
    ASSERT_TRUE(image.Create(h, {}, rows));
    EXPECT_EQ(image.Pixels().size(), 8u);
    const QImage target = DrawOnGrey(image, 0, 0);
    EXPECT_EQ(target.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(0, 1), qRgb(0, 0, 0));

    image.Reset();
    EXPECT_FALSE(image.HasBitmap());
    EXPECT_TRUE(image.Pixels().empty());
}

}  // namespace
}  // namespace tarn::ui
