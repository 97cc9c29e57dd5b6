// The shared command-line parser on its own: the forms an option may take, where the options end,
// and the exact messages of what it refuses.
#include "cmdline/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::cmdline {
namespace {

// A snapshot of one parse. "-" marks a port or output that was not given, and verbose is "yes" or
// "no" by whether the flag appeared.
struct Parsed {
    bool ok = false;
    std::string error;
    std::vector<std::string> arguments;
    std::string port, output, verbose;
    bool help = false, version = false;
};

// One-letter names take one dash ("-o") and longer ones two ("--port"). The cases show that "--o"
// and "-port" are unknown options.
Parsed ParseWords(std::vector<std::string> words) {
    std::vector<char*> argv = {const_cast<char*>("program")};
    for (auto& w : words) argv.push_back(w.data());
    // {"verbose", false} declares a flag without a value, so "--verbose=1" is refused.
    CommandLine args({{"port"}, {"o"}, {"verbose", false}});
    Parsed p;
    p.ok = args.Parse(static_cast<int>(argv.size()), argv.data());
    p.error = args.Error();
    p.arguments = args.Arguments();
    // Has tells an absent port from an empty one, so "--port=" yields "" rather than "-".
    p.port = args.Has("port") ? args.Get("port") : "-";
    // Get with a default gives "-" when -o is absent.
    p.output = args.Get("o", "-");
    p.verbose = args.Has("verbose") ? "yes" : "no";
    p.help = args.Help();
    p.version = args.Version();
    return p;
}

TEST(CommandLine, FormsOfOptionsAndArguments) {
    struct Case {
        std::vector<std::string> words;
        bool ok;
        std::string error;
        std::vector<std::string> arguments;
        std::string port, output, verbose;
    };
    const Case cases[] = {
        {{"a", "--port", "5", "b"}, true, "", {"a", "b"}, "5", "-", "no"},
        {{"--port=6", "-o", "x.png", "--verbose"}, true, "", {}, "6", "x.png", "yes"},
        {{"--port", "1", "--port", "2"}, true, "", {}, "2", "-", "no"},  // the last one counts
        {{"--port", "-1"}, true, "", {}, "-1", "-", "no"},                // a value, not an option
        {{"--port="}, true, "", {}, "", "-", "no"},
        {{"-", "--", "--port", "-o", "--"}, true, "", {"-", "--port", "-o", "--"}, "-", "-", "no"},
        {{"--bogus"}, false, "unknown option --bogus", {}, "-", "-", "no"},
        {{"--bogus=1"}, false, "unknown option --bogus", {}, "-", "-", "no"},
        {{"-x"}, false, "unknown option -x", {}, "-", "-", "no"},
        {{"-port", "5"}, false, "unknown option -port", {}, "-", "-", "no"},
        {{"--o", "f"}, false, "unknown option --o", {}, "-", "-", "no"},
        {{"a", "--port"}, false, "--port needs a value", {"a"}, "-", "-", "no"},
        {{"-o"}, false, "-o needs a value", {}, "-", "-", "no"},
        {{"--verbose=1"}, false, "--verbose takes no value", {}, "-", "-", "no"},
        {{"--help=all"}, false, "--help takes no value", {}, "-", "-", "no"},
        {{"--version=2"}, false, "--version takes no value", {}, "-", "-", "no"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& w : c.words) shown += w + " ";
        // Puts the words of the case into any failure message.
        SCOPED_TRACE(shown);
        const Parsed p = ParseWords(c.words);
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(p.arguments, c.arguments);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.output, c.output);
        EXPECT_EQ(p.verbose, c.verbose);
    }
    // "-h" also asks for help, even after a plain argument.
    EXPECT_TRUE(ParseWords({"x", "-h"}).help);
    EXPECT_TRUE(ParseWords({"--version"}).version);
    // After "--" every word is a plain argument, so "--help" there sets nothing.
    EXPECT_FALSE(ParseWords({"--", "--help"}).help);
}

TEST(CommandLine, ValuesAreCheckedAndStrayArgumentsNamed) {
    std::vector<std::string> words = {"program", "--port", "70000", "a", "b"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    CommandLine args({{"port"}, {"scale"}});
    ASSERT_TRUE(args.Parse(static_cast<int>(argv.size()), argv.data()));
    int64_t port = 0;
    // The raw value is accepted by Parse and is only range-checked by GetInt. 70000 lies outside 1
    // to 65535, so the call returns false and sets Error.
    EXPECT_FALSE(args.GetInt("port", 5000, 1, 65535, port));
    EXPECT_EQ(args.Error(), "--port takes a whole number from 1 to 65535, not \"70000\"");
    int scale = 0;
    // An option never given yields the default 1, and the call succeeds.
    EXPECT_TRUE(args.GetInt("scale", 1, 1, 8, scale));
    EXPECT_EQ(scale, 1);
    EXPECT_TRUE(args.AtMostArguments(2));
    // Two plain arguments exceed a limit of one, and the error names the first one over the limit,
    // "b".
    EXPECT_FALSE(args.AtMostArguments(1));
    EXPECT_EQ(args.Error(), "unexpected argument b");

    // Refused are the empty string, non-digits, a fraction, surrounding spaces, a leading plus,
    // hex, and a number too large for any integer type.
    for (const char* text : {"", "abc", "1.5", " 1", "1 ", "+1", "0x10", "99999999999999999999"}) {
        EXPECT_FALSE(ParseInt(text, 0, 100).has_value()) << text;
    }
    // A minus sign is accepted when the value lies within the given range.
    EXPECT_EQ(ParseInt("-3", -5, 5), -3);
    EXPECT_EQ(Count(1, "frame"), "1 frame");
    // Only 1 takes the singular, so zero gets the plural "s".
    EXPECT_EQ(Count(0, "frame"), "0 frames");
    EXPECT_EQ(Count(2, "camera"), "2 cameras");
}

}  // namespace
}  // namespace tarn::cmdline
