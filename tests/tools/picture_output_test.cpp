// The checks of a picture file before anything is done: the format by the extension, and a place
// where the file can be made, refused with the system's reason.
#include "tools/common/picture_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

TEST(PictureOutput, RefusesWhatCannotBeWritten) {
    test::TempDir dir;
    const std::string root = dir.Path().string();
    std::filesystem::create_directory(dir.Path() / "folder.png");
    std::ofstream(dir.Path() / "file") << "x";
    const struct {
        std::string path;
        OutputCheck check;
        std::string error;
    } cases[] = {
        {root + "/new.png", OutputCheck::Ok, ""},
        {root + "/a.jpg", OutputCheck::UnknownFormat,
         "unknown picture format of " + root + "/a.jpg (use .png, .ppm or .bmp)"},
        {root + "/none/a.png", OutputCheck::CannotWrite,
         "cannot write " + root + "/none/a.png: No such file or directory"},
        {root + "/file/a.png", OutputCheck::CannotWrite,
         "cannot write " + root + "/file/a.png: Not a directory"},
        {root + "/folder.png", OutputCheck::CannotWrite,
         "cannot write " + root + "/folder.png: Is a directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(CheckPictureOutput(c.path, error), c.check) << c.path;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace tarn::cmdline
