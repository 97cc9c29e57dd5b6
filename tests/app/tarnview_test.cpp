// tarnview run as a user runs it, on the offscreen platform: the answers that end before any
// window, and the screenshot of live video from tarn-unitsim.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "settings/settings_store.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/unitsim_process.h"

namespace tarn::app {
namespace {

test::CliResult RunViewer(const std::string& arguments) {
    return test::RunProgram("QT_QPA_PLATFORM=offscreen " TARNVIEW, arguments);
}

class TarnviewTest : public ::testing::Test {
protected:
    // A settings file with one unit "Depot" at these ports.
    std::string Settings(unsigned livePort, unsigned dataPort) {
        const std::string path = (dir_.Path() / "Tarncfg.xml").string();
        settings::SettingsStore store(path);
        store.AddUnit(u"Depot", u"127.0.0.1", std::u16string(u"") + ToU16(livePort), ToU16(dataPort));
        return path;
    }
    static std::u16string ToU16(unsigned n) {
        const std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
    test::TempDir dir_;
};

TEST_F(TarnviewTest, AnswersWithoutAWindow) {
    const std::string config = Settings(5001, 5000);
    const struct {
        std::string arguments;
        int status;
        std::string out;
    } cases[] = {
        {"--version", 0, "Tarnview 1.0.0.3\n"},
        {"--config " + config + " --unit Nowhere", 2,
         "tarnview: no unit named \"Nowhere\" in " + config + "\n"},
        {"--bogus", 2, "tarnview: unknown option --bogus (see tarnview --help)\n"},
    };
    for (const auto& c : cases) {
        const test::CliResult r = RunViewer(c.arguments);
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_EQ(r.out, c.out) << c.arguments;
    }
    const test::CliResult help = RunViewer("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--screenshot FILE"), std::string::npos);
}

// Started from a console with no display, and without XDG_RUNTIME_DIR as in a session without a
// login manager: a command line the viewer refuses is exit 2 with its one line, as with a display;
// a valid one says in one line that no display opens and what to set, exit 1 (not Qt's paragraph
// about platform plugins and an abort); Qt's remark about XDG_RUNTIME_DIR never shows.
TEST_F(TarnviewTest, FromAConsoleWithoutADisplay) {
    const std::string config = Settings(5001, 5000);
    const std::string env = "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR";
    const std::string console = env + " -u DISPLAY timeout 30 " TARNVIEW;
    const std::string deadDisplay = env + " DISPLAY=:4711 timeout 30 " TARNVIEW;
    // The framebuffer platform gets as far as its input handlers (libinput, udev, xkbcommon)
    // before it finds no screen, and the program ends from inside Qt's start-up, where nothing of
    // the platform can be torn down: what those libraries hold is not a leak of the viewer's.
    const std::string noScreen = env + " -u DISPLAY ASAN_OPTIONS=detect_leaks=0 timeout 30 " TARNVIEW;
    const std::string fix =
        "; set DISPLAY, or start with -platform offscreen (no window) or -platform linuxfb (a "
        "framebuffer)\n";
    const struct {
        std::string program, arguments;
        int status;
        std::string out;
    } cases[] = {
        {console, "--bogus", 2, "tarnview: unknown option --bogus (see tarnview --help)\n"},
        {console, "--unit", 2, "tarnview: --unit needs a value (see tarnview --help)\n"},
        {console, "-platform", 2, "tarnview: -platform needs a value (see tarnview --help)\n"},
        {console, "--version -platform", 0, "Tarnview 1.0.0.3\n"},
        {console, "--config " + config + " --unit Nowhere", 2,
         "tarnview: no unit named \"Nowhere\" in " + config + "\n"},
        {console, "--config " + config + " --unit Depot", 1,
         "tarnview: cannot open a display: DISPLAY is not set" + fix},
        {deadDisplay, "--config " + config, 1, "tarnview: cannot open a display: the X display \":4711\" does not answer" + fix},
        {console, "-platform none-such --config " + config, 1,
         "tarnview: cannot open a display: the platform \"none-such\" could not start" + fix},
        // Starts, finds no framebuffer, and would have said so in four lines of its own.
        {noScreen, "-platform linuxfb:fb=/nonexistent/fb0 --config " + config, 1,
         "tarnview: cannot open a display: the platform \"linuxfb\" found no screen" + fix},
    };
    for (const auto& c : cases) {
        const test::CliResult r = test::RunProgram(c.program, c.arguments);
        EXPECT_EQ(r.status, c.status) << c.program << " " << c.arguments;
        EXPECT_EQ(r.out, c.out) << c.program << " " << c.arguments;
    }
}

TEST_F(TarnviewTest, ScreenshotOfLiveVideoOnTheOffscreenPlatform) {
    test::UnitSimProcess sim({"--name", "Depot"});
    ASSERT_TRUE(sim.Started());
    const std::string config = Settings(sim.LivePort(), sim.DataPort());
    const std::string shot = (dir_.Path() / "viewer.png").string();
    const test::CliResult r = test::RunProgram(
        "TARNVIEW_TRACE=1 QT_QPA_PLATFORM=offscreen " TARNVIEW,
        "--config " + config + " --unit Depot --camera 1 --screenshot " + shot + " --frames 3");
    ASSERT_EQ(r.status, 0) << r.out;
    // The trace lines of the road, in order.
    const std::string lines[] = {
        "Gx Opened successfully\n",
        "Calling Get Connect for Depot\n",
        "Got Data : 127.0.0.1, " + std::to_string(sim.LivePort()) + ", " + std::to_string(sim.DataPort()) + "\n",
        "Following RequestUnitInfo\n",
    };
    size_t at = 0;
    for (const std::string& line : lines) {
        at = r.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << r.out;
    }
    const QImage picture(QString::fromStdString(shot));
    ASSERT_EQ(picture.size(), QSize(240, 320));
    // Live video at (32, 0): the picture's pixels are not all one colour.
    const QRgb first = picture.pixel(40, 10);
    int different = 0;
    for (int y = 0; y < 160; y += 8)
        for (int x = 32; x < 240; x += 8) different += picture.pixel(x, y) != first;
    EXPECT_GT(different, 50);
}

TEST_F(TarnviewTest, ScreenshotOfTheFullView) {
    test::UnitSimProcess sim({"--name", "Depot"});
    ASSERT_TRUE(sim.Started());
    const std::string config = Settings(sim.LivePort(), sim.DataPort());
    const std::string shot = (dir_.Path() / "full.png").string();
    const test::CliResult r = test::RunProgram(
        "QT_QPA_PLATFORM=offscreen " TARNVIEW,
        "--config " + config + " --unit Depot --full-view --screenshot " + shot + " --frames 3");
    ASSERT_EQ(r.status, 0) << r.out;
    const QImage picture(QString::fromStdString(shot));
    ASSERT_EQ(picture.size(), QSize(240, 320));
    // The turned picture fills the screen below the strips: the main window's control column
    // (x 0 to 31, y 0 to 159) would hold its buttons on a light background instead.
    int different = 0;
    const QRgb first = picture.pixel(8, 100);
    for (int y = 80; y < 320; y += 8)
        for (int x = 0; x < 240; x += 8) different += picture.pixel(x, y) != first;
    EXPECT_GT(different, 200);
    // The strips at the top left: the close zone's bitmap is not the picture's.
    EXPECT_NE(picture.pixel(2, 2), picture.pixel(100, 2));
}

TEST_F(TarnviewTest, QtOptionsAndScaleTakeEffect) {
    // No platform but the one given on the command line, which Qt takes for itself; --scale
    // enlarges the device screen, so the screenshot holds twice as many pixels each way.
    test::UnitSimProcess sim({"--name", "Depot"});
    ASSERT_TRUE(sim.Started());
    const std::string config = Settings(sim.LivePort(), sim.DataPort());
    const std::string shot = (dir_.Path() / "scaled.png").string();
    const test::CliResult r = test::RunProgram(
        "QT_QPA_PLATFORM=none-such " TARNVIEW,
        "-platform offscreen --config " + config + " --unit Depot --scale 2 --screenshot " + shot +
            " --frames 1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), QSize(480, 640));
}

TEST_F(TarnviewTest, ScreenshotGivesUpWithoutPictures) {
    // A unit that answers the handshake but whose live port accepts and sends nothing.
    test::UnitSimProcess sim({"--name", "Depot"});
    ASSERT_TRUE(sim.Started());
    test::LoopbackPeer silent;
    const std::string config = Settings(silent.Port(), sim.DataPort());
    const std::string shot = (dir_.Path() / "none.png").string();
    const test::CliResult r =
        RunViewer("--config " + config + " --unit Depot --screenshot " + shot + " --timeout 2");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("tarnview: 0 of 10 pictures within 2 s; no screenshot written"), std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(shot));
}

}  // namespace
}  // namespace tarn::app
