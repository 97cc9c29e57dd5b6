// Qt's own options set apart from the viewer's words before the QApplication is made, and the
// line said when no display opens, as tables.
#include "app/qt_options.h"
#include "tests/app/argv_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmdline/command_line.h"

namespace tarn::app {
namespace {

using cmdline::kExitOk;
using cmdline::kExitUsage;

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
