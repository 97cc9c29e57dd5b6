// The tarnview command line: the read of what is left once Qt's own options are set apart, as
// tables of argument lists and what they give or why they are refused.
#include "app/viewer_command_line.h"
#include "tests/app/argv_words.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "tests/support/temp_dir.h"

namespace tarn::app {
namespace {

using cmdline::kExitFailure;
using cmdline::kExitOk;
using cmdline::kExitUsage;

// Wraps the list in Words from argv_words.h and hands its Count and argv to ParseViewerOptions.
// Returns the parser's exit status, which is one of kExitOk, kExitUsage or kExitFailure, and
// leaves the filled options and any refusal text in the caller's variables.
int Parse(std::vector<std::string> args, ViewerOptions& options, std::string& error) {
    Words w(std::move(args));
    return ParseViewerOptions(w.Count(), w.argv.data(), options, error);
}

TEST(ViewerOptions, AcceptedCommandLines) {
    test::TempDir dir;
    // The screenshot path lies in a folder that exists, so the writability check passes. The
    // upper-case ".PNG" extension is still taken as a PNG.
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
    // `o` still holds camera 3, scale 2 and the other values from the first parse. Seeing -1, 0,
    // 10 and 20 here shows that each parse sets every field back to its default rather than
    // keeping what an earlier call left.
    EXPECT_EQ(o.camera, -1);
    EXPECT_EQ(o.scale, 0);
    EXPECT_EQ(o.screenshot, "");
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.timeoutSeconds, 20);

    // --help and --version win over what does not go together.
    ASSERT_EQ(Parse({"--camera", "3", "--help"}, o, error), kExitOk);
    // Without --help, --camera with no --unit is refused as "--camera goes with --unit".
    EXPECT_TRUE(o.help);
    ASSERT_EQ(Parse({"--version", "--frames", "3"}, o, error), kExitOk);
    // --frames without --screenshot would otherwise be refused as "--frames and --timeout go with
    // --screenshot".
    EXPECT_TRUE(o.version);
}

// A mistake in the words themselves is kExitUsage, and a screenshot file that cannot be made is
// kExitFailure with the system's reason. The error texts have no "tarnview: " prefix and no "(see
// tarnview --help)", so the program must add those when it prints them.
TEST(ViewerOptions, RefusedCommandLines) {
    test::TempDir dir;
    // Used to build a path under a subfolder that does not exist, and the path of a folder named
    // a.png.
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
    // Fresh options and error text for each case, so nothing from an earlier case can hide a
    // missing assignment.
    for (const auto& c : cases) {
        ViewerOptions o;
        std::string error;
        EXPECT_EQ(Parse(c.args, o, error), c.status) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace tarn::app
