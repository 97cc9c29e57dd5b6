// The tarnview command line: Qt's own options set apart from the viewer's words, the read of the
// viewer's words, and the line said when no display opens, as tables of argument lists and what
// they give or why they are refused.
#include "app/viewer_command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "cmdline/command_line.h"

namespace tarn::app {
namespace {

using cmdline::kExitFailure;
using cmdline::kExitOk;
using cmdline::kExitUsage;

struct Words {
    explicit Words(std::vector<std::string> args) : words(std::move(args)) {
        words.insert(words.begin(), "tarnview");
        for (auto& w : words) argv.push_back(w.data());
    }
    int Count() const { return static_cast<int>(argv.size()); }
    std::vector<std::string> words;
    std::vector<char*> argv;
};

int Parse(std::vector<std::string> args, ViewerOptions& options, std::string& error) {
    Words w(std::move(args));
    return ParseViewerOptions(w.Count(), w.argv.data(), options, error);
}

TEST(ViewerOptions, AcceptedCommandLines) {
    test::TempDir dir;
    const std::string shot = (dir.Path() / "s.PNG").string();
    ViewerOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--config", "/tmp/a.xml", "--unit=Depot", "--camera", "3", "--full-view", "--screenshot", shot,
                     "--frames=4", "--timeout", "7", "--scale", "2"},
                    o, error),
              kExitOk)
        << error;
    EXPECT_EQ(o.configPath, "/tmp/a.xml");
    EXPECT_TRUE(o.haveUnit);
    EXPECT_EQ(o.unit, "Depot");
    EXPECT_EQ(o.camera, 3);
    EXPECT_TRUE(o.fullView);
    EXPECT_EQ(o.screenshot, shot);
    EXPECT_EQ(o.frames, 4);
    EXPECT_EQ(o.timeoutSeconds, 7);
    EXPECT_EQ(o.scale, 2);

    // Nothing given: the defaults; an empty unit name is still a unit to look for.
    ASSERT_EQ(Parse({"--unit", ""}, o, error), kExitOk) << error;
    EXPECT_TRUE(o.haveUnit);
    EXPECT_EQ(o.camera, -1);
    EXPECT_EQ(o.scale, 0);
    EXPECT_EQ(o.screenshot, "");
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.timeoutSeconds, 20);

    // --help and --version win over what does not go together.
    ASSERT_EQ(Parse({"--camera", "3", "--help"}, o, error), kExitOk);
    EXPECT_TRUE(o.help);
    ASSERT_EQ(Parse({"--version", "--frames", "3"}, o, error), kExitOk);
    EXPECT_TRUE(o.version);
}

TEST(ViewerOptions, RefusedCommandLines) {
    test::TempDir dir;
    const std::string folder = dir.Path().string();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string error;
    } cases[] = {
        {{"--bogus"}, kExitUsage, "unknown option --bogus"},
        {{"extra"}, kExitUsage, "unexpected argument extra"},
        {{"--", "--unit", "A"}, kExitUsage, "unexpected argument --unit"},
        {{"--unit"}, kExitUsage, "--unit needs a value"},
        {{"--unit", "A", "--camera", "16"}, kExitUsage, "--camera takes a whole number from 0 to 15, not \"16\""},
        {{"--unit", "A", "--camera", "x"}, kExitUsage, "--camera takes a whole number from 0 to 15, not \"x\""},
        {{"--camera", "1"}, kExitUsage, "--camera goes with --unit"},
        {{"--full-view"}, kExitUsage, "--full-view goes with --unit"},
        {{"--unit", "A", "--full-view=1"}, kExitUsage, "--full-view takes no value"},
        {{"--scale", "0"}, kExitUsage, "--scale takes a whole number from 1 to 8, not \"0\""},
        {{"--scale", "abc"}, kExitUsage, "--scale takes a whole number from 1 to 8, not \"abc\""},
        {{"--frames", "3"}, kExitUsage, "--frames and --timeout go with --screenshot"},
        {{"--screenshot", "a.png", "--frames", "0"}, kExitUsage, "--frames takes a whole number from 1 to 100000, not \"0\""},
        {{"--screenshot", "a.png", "--timeout", "-1"}, kExitUsage, "--timeout takes a whole number from 1 to 3600, not \"-1\""},
        {{"--screenshot="}, kExitUsage, "--screenshot needs a file name"},
        {{"--screenshot", "a.gif"}, kExitUsage, "unknown picture format of a.gif (use .png, .ppm or .bmp)"},
        {{"--screenshot", folder + "/none/a.png"}, kExitFailure,
         "cannot write " + folder + "/none/a.png: No such file or directory"},
        {{"--screenshot", folder + "/a.png"}, kExitFailure, "cannot write " + folder + "/a.png: Is a directory"},
        {{"--version=1"}, kExitUsage, "--version takes no value"},
    };
    // A folder named like a picture is no place for one.
    std::filesystem::create_directory(dir.Path() / "a.png");
    for (const auto& c : cases) {
        ViewerOptions o;
        std::string error;
        EXPECT_EQ(Parse(c.args, o, error), c.status) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

std::vector<std::string> Strings(const std::vector<char*>& words) {
    std::vector<std::string> out;
    for (size_t i = 1; i + 1 < words.size(); ++i)  // without argv[0] and the closing null
        out.emplace_back(words[i]);
    return out;
}

TEST(ViewerOptions, QtOptionsAreSetApart) {
    using V = std::vector<std::string>;
    const struct {
        V args;
        V qt, viewer;
        std::string platform, display;
    } cases[] = {
        {{"-platform", "offscreen", "--unit", "A"}, {"-platform", "offscreen"}, {"--unit", "A"},
         "offscreen", ""},
        // Two dashes as one, as Qt reads them; a value that looks like an option is a value.
        {{"--platform", "linuxfb:fb=/dev/fb1", "-display", ":1", "--scale", "2"},
         {"--platform", "linuxfb:fb=/dev/fb1", "-display", ":1"}, {"--scale", "2"},
         "linuxfb:fb=/dev/fb1", ":1"},
        {{"-style=fusion", "-stylesheet", "a.qss", "-reverse", "-nograb", "-qwindowgeometry",
          "240x320+0+0"},
         {"-style=fusion", "-stylesheet", "a.qss", "-reverse", "-nograb", "-qwindowgeometry",
          "240x320+0+0"},
         {}, "", ""},
        // Not Qt's: a stray word, a Qt name in a form Qt does not take, anything after "--".
        {{"extra", "-platform=offscreen", "--", "-platform", "x"}, {},
         {"extra", "-platform=offscreen", "--", "-platform", "x"}, "", ""},
        {{"--unit", "-reverse"}, {"-reverse"}, {"--unit"}, "", ""},  // Qt's flag first
    };
    for (const auto& c : cases) {
        Words w(c.args);
        SplitWords split;
        std::string error;
        ASSERT_EQ(SplitQtOptions(w.Count(), w.argv.data(), split, error), kExitOk)
            << testing::PrintToString(c.args);
        EXPECT_EQ(Strings(split.qt), c.qt) << testing::PrintToString(c.args);
        EXPECT_EQ(Strings(split.viewer), c.viewer) << testing::PrintToString(c.args);
        EXPECT_EQ(split.qt.front(), w.argv[0]);
        EXPECT_EQ(split.qt.back(), nullptr);
        EXPECT_EQ(split.viewer.back(), nullptr);
        EXPECT_EQ(split.platform, c.platform);
        EXPECT_EQ(split.display ? std::string(split.display) : "", c.display);
    }
    for (const char* option : {"-platform", "--style", "-display"}) {
        Words w({"--unit", "A", option});
        SplitWords split;
        std::string error;
        EXPECT_EQ(SplitQtOptions(w.Count(), w.argv.data(), split, error), kExitUsage);
        EXPECT_EQ(error, std::string(option) + " needs a value");
        // The viewer's words are still there, for a --help among them.
        EXPECT_EQ(Strings(split.viewer), (std::vector<std::string>{"--unit", "A"}));
    }
}

TEST(ViewerOptions, NoDisplaySaysWhatToSet) {
    const std::string fix =
        "; set DISPLAY, or start with -platform offscreen (no window) or -platform linuxfb (a "
        "framebuffer)";
    const struct {
        const char* platform;
        const char* display;
        bool started;
        std::string reason;
    } cases[] = {
        {"", nullptr, false, "DISPLAY is not set"},
        {"xcb", "", false, "DISPLAY is not set"},
        {"", ":7", false, "the X display \":7\" does not answer"},
        {"linuxfb:fb=/dev/fb1", ":0", true, "the platform \"linuxfb\" found no screen"},
        {"none-such", nullptr, false, "the platform \"none-such\" could not start"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoDisplayMessage(c.platform, c.display, c.started),
                  "cannot open a display: " + c.reason + fix);
    }
}

}  // namespace
}  // namespace tarn::app
