// The program's bitmaps: sizes, distinct states, and the contact sheet written to the build folder.
#include "platform/bitmaps.h"

#include "platform/stroke_font.h"
#include "tests/platform/qt_app.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace tarn::platform {
namespace {

// One button or picture of the set with its states; 0 where the state has no bitmap of its own.
struct Entry {
    const char* what;
    int normal;
    int pressed;
    int disabled;
    int width;
    int height;
};

const Entry kEntries[] = {
    {"Units", 203, 206, 214, 32, 32},       {"Cameras", 205, 204, 213, 32, 32},
    {"Full View", 155, 154, 217, 32, 32},   {"Setup", 133, 141, 0, 32, 32},
    {"About", 138, 137, 0, 32, 32},         {"Stop", 282, 283, 284, 32, 24},
    {"PTZ", 192, 194, 193, 32, 24},         {"Previous", 281, 0, 289, 16, 24},
    {"Next", 280, 0, 288, 16, 24},          {"key 1", 258, 257, 0, 46, 26},
    {"key 2", 260, 259, 0, 46, 26},         {"key 3", 262, 261, 0, 46, 26},
    {"key 4", 264, 263, 0, 46, 26},         {"key 5", 266, 265, 0, 46, 26},
    {"key 6", 268, 267, 0, 46, 26},         {"key 7", 270, 269, 0, 46, 26},
    {"key 8", 274, 271, 0, 46, 26},         {"key 9", 273, 275, 0, 46, 26},
    {"key clear", 278, 277, 0, 46, 26},     {"key 0", 256, 272, 0, 46, 26},
    {"key OK", 254, 276, 0, 46, 26},
};

const int kStrips[] = {189, 190, 191, 195, 196, 197, 285, 286, 287, 290};

struct Other {
    int id;
    int width;
    int height;
};
const Other kOthers[] = {{202, 178, 26}, {211, 240, 1}, {156, 240, 24},
                         {145, 20, 16},  {212, 32, 32}, {kAppIconId, 32, 32}};

// Mean difference per channel of two pictures of the same size, 0 to 255.
double MeanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

class BitmapsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TestApp(); }
};

TEST_F(BitmapsTest, EveryBitmapHasItsSize) {
    for (const Entry& e : kEntries) {
        for (int id : {e.normal, e.pressed, e.disabled}) {
            if (id == 0)
                continue;
            const QImage image = Bitmaps::Load(id);
            ASSERT_FALSE(image.isNull()) << e.what << " " << id;
            EXPECT_EQ(image.size(), QSize(e.width, e.height)) << e.what << " " << id;
        }
    }
    for (int id : kStrips)
        EXPECT_EQ(Bitmaps::Load(id).size(), QSize(32, 16)) << id;
    for (const Other& o : kOthers)
        EXPECT_EQ(Bitmaps::Load(o.id).size(), QSize(o.width, o.height)) << o.id;
    EXPECT_TRUE(Bitmaps::Load(0).isNull());
    EXPECT_TRUE(Bitmaps::Load(255).isNull());
}

// A state a user must tell apart at a glance differs clearly from the others, over the whole
// button and not in a few pixels only.
TEST_F(BitmapsTest, StatesLookDifferent) {
    for (const Entry& e : kEntries) {
        const QImage normal = Bitmaps::Load(e.normal);
        if (e.pressed) {
            EXPECT_GT(MeanDifference(normal, Bitmaps::Load(e.pressed)), 40) << e.what;
        }
        if (e.disabled) {
            EXPECT_GT(MeanDifference(normal, Bitmaps::Load(e.disabled)), 25) << e.what;
        }
        if (e.pressed && e.disabled) {
            EXPECT_GT(MeanDifference(Bitmaps::Load(e.pressed), Bitmaps::Load(e.disabled)), 25)
                << e.what;
        }
    }
    // Each strip picture is its own.
    for (int a : kStrips)
        for (int b : kStrips)
            if (a < b) {
                EXPECT_GT(MeanDifference(Bitmaps::Load(a), Bitmaps::Load(b)), 5) << a << " " << b;
            }
}

// The keypad keys show different digits.
TEST_F(BitmapsTest, KeysAreDistinct) {
    for (const Entry& a : kEntries)
        for (const Entry& b : kEntries)
            if (a.width == 46 && b.width == 46 && a.normal < b.normal) {
                EXPECT_GT(MeanDifference(Bitmaps::Load(a.normal), Bitmaps::Load(b.normal)), 2)
                    << a.what << " " << b.what;
            }
}

TEST_F(BitmapsTest, ListIconBackgroundIsPureMagenta) {
    const QImage icon = Bitmaps::Load(145);
    EXPECT_EQ(icon.pixel(0, 0), qRgb(0xff, 0, 0xff));
    // No pink fringes: every pixel is magenta or clearly not.
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb p = icon.pixel(x, y);
            if (p != qRgb(0xff, 0, 0xff)) {
                EXPECT_FALSE(qRed(p) > 0xc0 && qBlue(p) > 0xc0 && qGreen(p) < 0x90) << x << "," << y;
            }
        }
}

// The contact sheet: every bitmap in every state, three times enlarged, labelled with its number,
// written to the build folder for anyone to look at.
TEST_F(BitmapsTest, WritesContactSheet) {
    constexpr int kScale = 3;
    constexpr int kGap = 10;
    constexpr int kLabel = 14;
    const QColor background(0xe4, 0xe8, 0xec);
    const QColor ink(0x1c, 0x2f, 0x4a);

    // Rows of bitmap ids; each row is laid out left to right.
    std::vector<std::vector<int>> rows;
    rows.push_back({203, 206, 214, 205, 204, 213, 155, 154, 217});
    rows.push_back({133, 141, 138, 137, 282, 283, 284, 192, 194, 193, 281, 289, 280, 288});
    rows.push_back({189, 190, 191, 195, 196, 197});
    rows.push_back({285, 286, 287, 290, 145, 212});
    std::vector<int> keys;
    for (const Entry& e : kEntries)
        if (e.width == 46)
            keys.insert(keys.end(), {e.normal, e.pressed});
    rows.push_back(std::vector<int>(keys.begin(), keys.begin() + 12));
    rows.push_back(std::vector<int>(keys.begin() + 12, keys.end()));
    rows.push_back({202, 156});
    rows.push_back({211});

    int sheetWidth = 0, sheetHeight = kGap;
    for (const auto& row : rows) {
        int width = kGap, height = 0;
        for (int id : row) {
            const QImage image = Bitmaps::Load(id);
            width += image.width() * kScale + kGap;
            height = std::max(height, image.height() * kScale);
        }
        sheetWidth = std::max(sheetWidth, width);
        sheetHeight += height + kLabel + kGap;
    }

    QImage sheet(sheetWidth, sheetHeight, QImage::Format_RGB32);
    sheet.fill(background);
    QPainter painter(&sheet);
    int y = kGap;
    for (const auto& row : rows) {
        int x = kGap, height = 0;
        for (int id : row) {
            const QImage image = Bitmaps::Load(id);
            const QImage big = image.scaled(image.size() * kScale);  // nearest neighbour
            painter.drawImage(x, y, big);
            DrawStrokeText(painter, QPointF(x, y + big.height() + 3), 8, QString::number(id), ink,
                           1.2);
            x += big.width() + kGap;
            height = std::max(height, big.height());
        }
        y += height + kLabel + kGap;
    }
    painter.end();

    const QString path = QStringLiteral(TARN_BUILD_DIR "/bitmaps.png");
    ASSERT_TRUE(sheet.save(path));
    const QImage back(path);
    EXPECT_EQ(back.size(), sheet.size());
    // The first bitmap sits at the first place, unchanged.
    const QImage units = Bitmaps::Load(203);
    EXPECT_EQ(back.pixel(kGap + 16 * kScale, kGap + 16 * kScale), units.pixel(16, 16));
}

// The desktop icon is the About icon drawn at the theme's sizes: its 32-pixel form has the About
// icon's pixels wherever the tile covers them, and every size has rounded, see-through corners.
TEST_F(BitmapsTest, IconIsTheAboutIconAtAnySize) {
    const QImage about = Bitmaps::Load(kAppIconId);
    const QImage icon = Bitmaps::Icon(32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    for (const QPoint at : {QPoint(16, 16), QPoint(16, 4), QPoint(6, 25), QPoint(13, 13)})
        EXPECT_EQ(icon.pixel(at), about.pixel(at)) << at.x() << "," << at.y();
    for (int size : {16, 48, 256}) {
        const QImage scaled = Bitmaps::Icon(size);
        ASSERT_EQ(scaled.size(), QSize(size, size));
        EXPECT_LT(qAlpha(scaled.pixel(0, 0)), 128) << size;  // the rounded corner
        EXPECT_EQ(qAlpha(scaled.pixel(size / 2, size / 2)), 255) << size;
        // The lens's orange centre, as in the About icon.
        EXPECT_EQ(scaled.pixelColor(size / 2, size / 2).red() > 0xc0, about.pixelColor(16, 16).red() > 0xc0);
    }
}

}  // namespace
}  // namespace tarn::platform
