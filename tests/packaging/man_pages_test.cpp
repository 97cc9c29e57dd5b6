// The manual pages stay true to the programs: the options a page's OPTIONS section describes are
// exactly those the program's --help names (for tarnview-cli, its --help and each command's).
// A failure names each option and where it is missing.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tarn::test {
namespace {

using Options = std::set<std::string>;

// The options a text names: "--name" and one-letter "-x" words. Qt's one-dash options
// ("-platform") are Qt's, not the program's, and a dash inside a word ("set-pin") is no option.
Options OptionsIn(const std::string& text) {
    static const std::regex option(R"((^|[^A-Za-z0-9-])(--[a-z][a-z0-9-]*|-[a-z])(?![a-z0-9-]))");
    Options found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it) {
        found.insert((*it)[2].str());
    }
    return found;
}

// The OPTIONS section of a roff page, with its dashes and fonts written out plainly.
std::string OptionsSection(const std::string& page) {
    const size_t start = page.find("\n.SH OPTIONS\n");
    if (start == std::string::npos)
        return {};
    const size_t end = page.find("\n.SH ", start + 1);
    std::string section = page.substr(start, end == std::string::npos ? end : end - start);
    section = std::regex_replace(section, std::regex(R"(\\-)"), "-");
    return std::regex_replace(section, std::regex(R"(\\f[BIRP])"), "");
}

// tarnview-cli's commands, as its --help lists them under "commands:".
std::vector<std::string> Commands(const std::string& help) {
    std::vector<std::string> commands;
    std::istringstream lines(help.substr(help.find("commands:\n") + 10));
    std::string line;
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0)
        commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    return commands;
}

std::string Listed(const Options& options) {
    std::string text;
    for (const std::string& o : options)
        text += " " + o;
    return text;
}

TEST(ManPages, OptionsMatchHelp) {
    const struct {
        std::string program;  // path of the built program
        std::string page;     // the page's name under packaging/man
        bool perCommand;      // --help of each command too
    } pages[] = {
        {TARNVIEW, "tarnview.1", false},
        {TARNVIEW_CLI, "tarnview-cli.1", true},
        {TARN_UNITSIM, "tarn-unitsim.1", false},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const CliResult help = RunProgram(p.program, "--help");
        ASSERT_EQ(help.status, 0) << help.out;
        std::string helpText = help.out;
        if (p.perCommand) {
            const std::vector<std::string> commands = Commands(help.out);
            ASSERT_FALSE(commands.empty()) << help.out;
            for (const std::string& command : commands)
                helpText += RunProgram(p.program, command + " --help").out;
        }
        const std::string section = OptionsSection(ReadFileBytes(TARN_MAN_DIR "/" + p.page));
        ASSERT_FALSE(section.empty()) << "no OPTIONS section in " << p.page;

        const Options inHelp = OptionsIn(helpText);
        const Options inPage = OptionsIn(section);
        Options missingFromPage, missingFromHelp;
        for (const std::string& o : inHelp)
            if (!inPage.count(o)) missingFromPage.insert(o);
        for (const std::string& o : inPage)
            if (!inHelp.count(o)) missingFromHelp.insert(o);
        EXPECT_TRUE(missingFromPage.empty())
            << "in --help but not in the OPTIONS of packaging/man/" << p.page << ":"
            << Listed(missingFromPage);
        EXPECT_TRUE(missingFromHelp.empty())
            << "in the OPTIONS of packaging/man/" << p.page << " but not in --help:"
            << Listed(missingFromHelp);
    }
}

// The extraction itself, on the forms both texts use.
TEST(ManPages, OptionsAreFoundAsTheyAreWritten) {
    EXPECT_EQ(OptionsIn("[--unit NAME [--camera N]] -o FILE, e.g. -platform linuxfb; set-pin, "
                        "tarnview-cli, 8-second, drop-after=N, --scale=2, \"--\" ends them"),
              (Options{"--camera", "--scale", "--unit", "-o"}));
    EXPECT_EQ(OptionsSection(".TH X 1\n.SH OPTIONS\n.BI \\-\\-data\\-port \" N\"\n\\fB\\-o\\fR "
                             "FILE\n.SH EXIT STATUS\n\\-\\-gone\n"),
              "\n.SH OPTIONS\n.BI --data-port \" N\"\n-o FILE");
}

}  // namespace
}  // namespace tarn::test
