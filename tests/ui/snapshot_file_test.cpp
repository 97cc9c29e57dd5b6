// Tests of snapshot files: names for awkward unit and camera names, never writing over a file,
// the pixels read back, and the failures a user can meet.
#include "ui/snapshot_file.h"

#include "tests/support/temp_dir.h"

#include <QDir>
#include <QImageReader>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

namespace tarn::ui {
namespace {

// Checks the snapshot helpers through their results: base names built from unit, camera and a
// fixed time, the folder chosen, files written and read back, and what a background writer
// reports. Every name case shares kTime, so each expected name ends in the same time suffix. Each
// write test uses its own TempDir, so file counts see only what that test made.
const QDateTime kTime(QDate(2026, 12, 13), QTime(9, 5, 7));

TEST(SnapshotFile, NamesAFileSystemAccepts) {
    // Each case pairs raw unit and camera names with the exact base name expected. The cases cover
    // separators and reserved characters becoming underscores, and names that are empty or only
    // dots and spaces falling back to unit and camera. They also cover a 70-character camera name
    // cut to 60.
    struct Case {
        QString unit, camera, expected;
    } cases[] = {
        {"Simulator", "Front Gate", "Simulator_Front Gate_2026-12-13_09-05-07"},
        {"a/b\\c:d", "*?\"<>|", "a_b_c_d________2026-12-13_09-05-07"},
        {"..", " . ", "unit_camera_2026-12-13_09-05-07"},
        {"", "", "unit_camera_2026-12-13_09-05-07"},
        {".hidden.", "tab\there\n", "hidden_tab_here__2026-12-13_09-05-07"},
        {QString::fromUtf8("Caf\xC3\xA9"), QString(70, u'x'),
         QString::fromUtf8("Caf\xC3\xA9_") + QString(60, u'x') + "_2026-12-13_09-05-07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapshotBaseName(c.unit, c.camera, kTime).toStdString(), c.expected.toStdString());
}

// The first non-empty folder wins; with both empty the result ends in a fixed application folder.
TEST(SnapshotFile, FolderChoice) {
    EXPECT_EQ(SnapshotFolder("/a", "/b"), "/a");
    EXPECT_EQ(SnapshotFolder("", "/b"), "/b");
    EXPECT_TRUE(SnapshotFolder("", "").endsWith("/Tarnview"));
}

// Each pixel's channels come from its coordinates (x and y fit a byte in a 214 by 160 image), so
// any shifted, cropped or recoloured pixel breaks the equality check after reading back.
QImage TestPicture() {
    QImage picture(214, 160, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
    return picture;
}

// The target folder is two levels that do not exist yet, so the first save must create them;
// saving the same base name again must add a -2 suffix rather than replace the first file.
TEST(SnapshotFile, WritesThePixelsAndNeverOverwrites) {
    test::TempDir dir;
    const QString folder = QString::fromStdString((dir.Path() / "made" / "here").string());
    const QImage picture = TestPicture();

    const SnapshotResult first = WriteSnapshot(picture, folder, "u_c_t");
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_EQ(first.message, "Saved u_c_t.png");
    const SnapshotResult second = WriteSnapshot(picture, folder, "u_c_t");
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.message, "Saved u_c_t-2.png");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);

    // Converting back to RGB888 lets QImage equality compare pixel by pixel with the original.
    const QImage back = QImage(second.path).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(back, picture);
}

TEST(SnapshotFile, FailuresSayWhyAndLeaveNothing) {
    test::TempDir dir;
    // A plain file stands where a parent directory is needed, so making the folder must fail, and
    // the message must name the path and mention a directory.
    const auto blocker = dir.Path() / "file";
    std::ofstream(blocker) << "x";
    const QString inFile = QString::fromStdString((blocker / "sub").string());
    const SnapshotResult result = WriteSnapshot(TestPicture(), inFile, "n");
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.startsWith("Cannot make " + inFile + ": ")) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains("directory", Qt::CaseInsensitive)) << result.message.toStdString();

    const SnapshotResult none = WriteSnapshot(QImage(), QString::fromStdString(dir.Path().string()), "n");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.message, "No picture to save");
    // The only file is the blocker, so the null image left nothing behind.
    EXPECT_EQ(QDir(QString::fromStdString(dir.Path().string())).entryList(QDir::Files).size(), 1);
}

TEST(SnapshotFile, TheWriterReportsEachSaveFromItsThread) {
    test::TempDir dir;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<SnapshotResult> results;
    {
        // The callback may run on the writer's thread, so results is guarded by the mutex; the
        // size check relies on the writer's destructor finishing both queued saves before this
        // scope ends.
        SnapshotWriter writer([&](const SnapshotResult& r) {
            std::lock_guard lock(mutex);
            results.push_back(r);
            cv.notify_one();
        });
        const QString folder = QString::fromStdString(dir.Path().string());
        writer.Save(TestPicture(), folder, "a");
        writer.Save(TestPicture(), folder, "a");
        // Destruction finishes what was queued.
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].ok && results[1].ok);
    // Two saves of the same base name must land in different files.
    EXPECT_NE(results[0].path, results[1].path);
}

}  // namespace
}  // namespace tarn::ui
