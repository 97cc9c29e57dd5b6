// The viewer's two keys: Ctrl+S writes the picture being shown (its pixels those of the decoded
// picture, in the window and upright from the full view; a failure says why and writes nothing),
// and Ctrl+I shows and hides the stream figures under the banner, never over the picture.
#include "ui/main_viewer_window.h"

#include "tests/support/qt_wait.h"
#include "tests/ui/streaming_peer.h"
#include "ui/figures_overlay.h"
#include "ui/viewer_config.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tarn::ui {
namespace {

using test::WaitUntil;

class ViewerKeysTest : public test::StreamingPeerFixture {
protected:
    // Snapshots into this folder, as Setup's Options would set it.
    void SnapshotFolder(const std::filesystem::path& folder) {
        ViewerConfig config;
        config.snapshotFolder = folder.string();
        std::string error;
        ASSERT_TRUE(SaveViewerConfig(ViewerConfigPath((dir_.Path() / "Tarncfg.xml").string()), config, error))
            << error;
    }

    QStringList Snapshots() const {
        return QDir(QString::fromStdString(snaps_.string())).entryList({"*.png"}, QDir::Files, QDir::Name);
    }

    void Press(QWidget* target, Qt::Key key) { QTest::keyClick(target, key, Qt::ControlModifier); }

    QImage Grab(const QRect& area) { return window_->grab(area).toImage(); }

    std::filesystem::path snaps_ = dir_.Path() / "snaps";
};

TEST_F(ViewerKeysTest, CtrlSKeepsTheDecodedPictureInTheWindowAndInTheFullView) {
    SnapshotFolder(snaps_);
    Streaming();
    Press(window_.get(), Qt::Key_S);
    ASSERT_TRUE(WaitUntil([&] { return window_->SnapshotsSaved() == 1; }));
    ASSERT_EQ(Snapshots().size(), 1);
    const QString first = Snapshots().front();
    EXPECT_TRUE(first.startsWith("Depot_")) << first.toStdString();
    EXPECT_EQ(QString::fromStdU16String(window_->StatusText()), "Saved " + first);
    const QImage window(QString::fromStdString((snaps_ / first.toStdString()).string()));
    EXPECT_EQ(window.size(), QSize(214, 160));
    EXPECT_EQ(window.convertToFormat(QImage::Format_BGR888), test::DecodedKeyPicture(214, 160));

    // From the full view: 320 x 240, upright, never over the first.
    EnterFullView();
    Press(window_->FullView()->Window(), Qt::Key_S);
    ASSERT_TRUE(WaitUntil([&] { return window_->SnapshotsSaved() == 2; }));
    QStringList files = Snapshots();
    ASSERT_EQ(files.size(), 2);
    files.removeOne(first);
    const QImage full(QString::fromStdString((snaps_ / files.front().toStdString()).string()));
    EXPECT_EQ(full.convertToFormat(QImage::Format_BGR888), test::DecodedKeyPicture(320, 240));
}

TEST_F(ViewerKeysTest, ASnapshotThatCannotBeWrittenSaysWhy) {
    // No picture yet: nothing to save.
    SnapshotFolder(snaps_);
    Open({{kPeerUnit, peer_.Port(), sim_->DataPort()}});
    Press(window_.get(), Qt::Key_S);
    EXPECT_EQ(window_->StatusText(), u"No picture to save");
    window_.reset();

    // A file where the folder should be.
    std::ofstream(dir_.Path() / "blocked") << "x";
    SnapshotFolder(dir_.Path() / "blocked" / "snaps");
    Streaming();
    const std::u16string before = window_->StatusText();
    Press(window_.get(), Qt::Key_S);
    ASSERT_TRUE(WaitUntil([&] { return window_->StatusText() != before; }));
    EXPECT_EQ(window_->StatusText().rfind(u"Cannot make ", 0), 0u);
    EXPECT_EQ(window_->SnapshotsSaved(), 0);
    EXPECT_TRUE(window_->VideoFlowing());
}

TEST_F(ViewerKeysTest, CtrlIShowsTheFiguresUnderTheBannerAndLeavesThePicture) {
    Streaming();
    const QRect pictureArea(kPictureX, kPictureY, kPictureWidth, kPictureHeight);
    const QImage picture = Grab(pictureArea);
    const QImage emptyArea = Grab(FiguresOverlay::kArea);

    Press(window_.get(), Qt::Key_I);
    ASSERT_TRUE(window_->Figures().Shown());
    const session::StreamFigureValues& values = window_->Figures().Values();
    EXPECT_EQ(values.width, 214);
    EXPECT_EQ(values.height, 160);
    EXPECT_EQ(values.headerVersion, 5);
    EXPECT_GE(values.pictureAgeSeconds, 0.0);
    EXPECT_NE(Grab(FiguresOverlay::kArea), emptyArea);
    EXPECT_EQ(Grab(pictureArea), picture);

    Press(window_.get(), Qt::Key_I);
    EXPECT_FALSE(window_->Figures().Shown());
    EXPECT_EQ(Grab(FiguresOverlay::kArea), emptyArea);
    EXPECT_EQ(Grab(pictureArea), picture);

    // The picture fills the screen in the full view: the key does nothing there.
    EnterFullView();
    Press(window_->FullView()->Window(), Qt::Key_I);
    EXPECT_FALSE(window_->Figures().Shown());
}

}  // namespace
}  // namespace tarn::ui
