// The checks of a picture file before anything is done: the format by the extension, and a place
// where the file can be made, refused with the system's reason.
#include "cmdline/picture_output.h"

#include "cmdline/picture_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifdef TARN_HAVE_QT_GUI
#include <QColor>
#include <QImage>

#include "cmdline/picture_file_qt.h"
#endif

#include "tests/support/temp_dir.h"

namespace tarn::cmdline {
namespace {

TEST(PictureOutput, FormatByExtension) {
    const struct {
        const char* path;
        const char* format;
    } cases[] = {
        {"a.png", "png"},        {"shots/A.PPM", "ppm"}, {"x.y.Bmp", "bmp"},
        {"a.gif", ""},           {"a.pngx", ""},         {"png", ""},
        {"shots.png/picture", ""},  // the dot belongs to a folder
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureFormat(c.path), c.format) << c.path;
}

// The place is checked with .ppm, which every build writes; .png and .bmp need Qt Gui.
TEST(PictureOutput, RefusesWhatCannotBeWritten) {
    test::TempDir dir;
    const std::string root = dir.Path().string();
    std::filesystem::create_directory(dir.Path() / "folder.ppm");
    std::ofstream(dir.Path() / "file") << "x";
    const struct {
        std::string path;
        OutputCheck check;
        std::string error;
    } cases[] = {
        {root + "/new.ppm", OutputCheck::Ok, ""},
#ifdef TARN_HAVE_QT_GUI
        {root + "/new.PNG", OutputCheck::Ok, ""},
        {root + "/new.bmp", OutputCheck::Ok, ""},
#else
        {root + "/new.PNG", OutputCheck::UnknownFormat, ".png files need the Qt build; use .ppm"},
#endif
        {root + "/a.jpg", OutputCheck::UnknownFormat,
         "unknown picture format of " + root + "/a.jpg (use .png, .ppm or .bmp)"},
        {root + "/none/a.ppm", OutputCheck::CannotWrite,
         "cannot write " + root + "/none/a.ppm: No such file or directory"},
        {root + "/file/a.ppm", OutputCheck::CannotWrite,
         "cannot write " + root + "/file/a.ppm: Not a directory"},
        {root + "/folder.ppm", OutputCheck::CannotWrite,
         "cannot write " + root + "/folder.ppm: Is a directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(CheckPictureOutput(c.path, error), c.check) << c.path;
        EXPECT_EQ(error, c.error);
    }
}

// The one writer: a PPM is the pixels as given, in red, green, blue order; a failure names the
// file and the system's reason, and no file is left behind.
TEST(PictureFile, WritesThePixelsOrSaysWhyNot) {
    test::TempDir dir;
    // Two pixels (blue, then red) in blue-green-red order, the row padded to 8 bytes.
    const uint8_t bgr[8] = {255, 0, 0, 0, 0, 255, 9, 9};
    std::string error;
    const std::string ppm = (dir.Path() / "a.ppm").string();
    ASSERT_TRUE(WritePicture(ppm, bgr, 2, 1, 8, error)) << error;
    EXPECT_EQ(test::ReadFileBytes(ppm), std::string("P6\n2 1\n255\n\0\0\xff\xff\0\0", 17));

    const std::string missing = (dir.Path() / "none" / "a.ppm").string();
    EXPECT_FALSE(WritePicture(missing, bgr, 2, 1, 8, error));
    EXPECT_EQ(error, "cannot write " + missing + ": No such file or directory");
    EXPECT_FALSE(WritePicture((dir.Path() / "a.gif").string(), bgr, 2, 1, 8, error));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a.gif"));

#ifdef TARN_HAVE_QT_GUI
    // PNG through the picture module from the same pixels, and from a grab-like QImage in the
    // process: the same picture back.
    const std::string png = (dir.Path() / "a.png").string();
    ASSERT_TRUE(WritePicture(png, bgr, 2, 1, 8, error)) << error;
    const QImage back(QString::fromStdString(png));
    ASSERT_EQ(back.size(), QSize(2, 1));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(back.pixelColor(1, 0), QColor(255, 0, 0));
    const std::string fromImage = (dir.Path() / "b.ppm").string();
    ASSERT_TRUE(WritePicture(fromImage, back.convertToFormat(QImage::Format_RGB32), error))
        << error;
    EXPECT_EQ(test::ReadFileBytes(fromImage), test::ReadFileBytes(ppm));
#endif
}

}  // namespace
}  // namespace tarn::cmdline
