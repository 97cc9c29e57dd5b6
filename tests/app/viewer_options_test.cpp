// The tarnview command line: one table of argument lists and what they give or why they fail.
#include "app/viewer_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::app {
namespace {

// The outcome of one parse: whether it succeeded, the filled options, and the refusal text.
struct Parsed {
    bool ok;
    ViewerOptions options;
    std::string error;
};

// The program name is put first as argv[0], which is why "tarnview" is the first entry of
// qtArguments. The char pointers point into `args`, which is not changed after the insert and
// lives until the parser has returned.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "tarnview");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    Parsed p;
    p.ok = ParseViewerOptions(static_cast<int>(argv.size()), argv.data(), p.options, p.error);
    return p;
}

TEST(ViewerOptions, AcceptedCommandLines) {
    Parsed p = Parse({"--config", "/tmp/a.xml", "--unit=Depot", "--camera", "3", "--screenshot",
                      "s.png", "--frames=4", "--timeout", "7", "--scale", "2"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.configPath, "/tmp/a.xml");
    EXPECT_TRUE(p.options.haveUnit);
    EXPECT_EQ(p.options.unit, "Depot");
    EXPECT_EQ(p.options.camera, 3);
    EXPECT_EQ(p.options.screenshot, "s.png");
    EXPECT_EQ(p.options.frames, 4);
    EXPECT_EQ(p.options.timeoutSeconds, 7);
    // The scale is kept as the text given, not as a number.
    EXPECT_EQ(p.options.scale, "2");
    // With no Qt option on the line, qtArguments holds only the program name.
    EXPECT_EQ(p.options.qtArguments, std::vector<std::string>{"tarnview"});

    // Qt's own options, with their values, pass through in order; defaults stay.
    p = Parse({"-platform", "offscreen", "--unit", "", "-style", "fusion"});
    ASSERT_TRUE(p.ok) << p.error;
    // Qt's options and their values come through in the order given, after the program name, while
    // tarnview's own --unit is taken out.
    EXPECT_EQ(p.options.qtArguments,
              (std::vector<std::string>{"tarnview", "-platform", "offscreen", "-style", "fusion"}));
    EXPECT_TRUE(p.options.haveUnit);
    EXPECT_EQ(p.options.camera, -1);
    EXPECT_EQ(p.options.frames, 10);
    EXPECT_EQ(p.options.timeoutSeconds, 20);

    EXPECT_TRUE(Parse({"--version"}).options.version);
    // Without --help, --camera with no --unit would be refused.
    EXPECT_TRUE(Parse({"--help", "--camera", "3"}).ok);  // help wins over what does not go together
}

TEST(ViewerOptions, RefusedCommandLines) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus (try --help)"},
        {{"--unit"}, "--unit needs a value"},
        {{"--unit", "A", "--camera", "16"}, "--camera takes a camera position from 0 to 15, not \"16\""},
        {{"--unit", "A", "--camera", "x"}, "--camera takes a camera position from 0 to 15, not \"x\""},
        {{"--camera", "1"}, "--camera goes with --unit"},
        {{"--frames", "3"}, "--frames and --timeout go with --screenshot"},
        {{"--screenshot", "a.png", "--frames", "0"}, "--frames takes a number from 1 to 100000, not \"0\""},
        {{"--screenshot", "a.png", "--timeout", "-1"}, "--timeout takes seconds from 1 to 3600, not \"-1\""},
        {{"--screenshot="}, "--screenshot needs a file name"},
        {{"--scale", "0"}, "--scale takes a whole number from 1 to 8, not \"0\""},
        {{"--version=1"}, "--version takes no value"},
    };
    // Each case must fail, and with exactly its message.
    for (const auto& c : cases) {
        const Parsed p = Parse(c.args);
        EXPECT_FALSE(p.ok) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
}

}  // namespace
}  // namespace tarn::app
