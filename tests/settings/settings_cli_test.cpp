// tarnview-cli units and security, run as a program on a settings file of its own: what they
// write, what they refuse, that secrets come from standard input and are never printed, and
// that listing leaves no file behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "settings/settings_store.h"
#include "tests/settings/stored_security.h"
#include "tests/support/temp_dir.h"

namespace tarn::settings {
namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string out;
};

class SettingsCliTest : public testing::Test {
protected:

    // Runs tarnview-cli with `args` and --config, `input` on standard input; stdout captured,
    // stderr dropped.
    Result Run(const std::string& args, const std::string& input = "") const {
        const std::string inputFile = (dir_ / "stdin").string();
        std::ofstream(inputFile, std::ios::binary) << input;
        const std::string command = std::string(TARN_CLI) + " " + args + " --config '" + config_ +
                                    "' <'" + inputFile + "' 2>/dev/null";
        Result result;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return result;
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        const int status = ::pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        fs::remove(inputFile);
        return result;
    }
    std::string FileBytes() const { return test::ReadFileBytes(config_); }

    test::TempDir temp_{"tarn-cli"};
    fs::path dir_ = temp_.Path();
    std::string config_ = (dir_ / "Tarncfg.xml").string();
};

TEST_F(SettingsCliTest, UnitsAddListRemove) {
    EXPECT_EQ(Run("units list").exitCode, 0);
    EXPECT_FALSE(fs::exists(config_));  // a listing writes nothing

    EXPECT_EQ(Run("units add Lobby 10.0.0.7").exitCode, 0);
    EXPECT_EQ(Run("units add 'Gate 2' gate.local --live-port 7001 --data-port 7000").exitCode, 0);
    EXPECT_EQ(Run("units add Lobby 10.0.0.8").exitCode, 0);
    EXPECT_EQ(Run("units list").out,
              "Lobby\t10.0.0.7\t5001\t5000\nGate 2\tgate.local\t7001\t7000\n"
              "Lobby\t10.0.0.8\t5001\t5000\n");

    const std::string before = FileBytes();
    EXPECT_NE(Run("units add 'a<b' x").exitCode, 0);
    EXPECT_NE(Run("units add x 'y<'").exitCode, 0);
    EXPECT_NE(Run("units add '' x").exitCode, 0);
    EXPECT_NE(Run("units add x y --live-port 65536").exitCode, 0);
    EXPECT_NE(Run("units remove Nobody").exitCode, 0);
    EXPECT_NE(Run("units add x").exitCode, 0);
    EXPECT_EQ(FileBytes(), before);

    EXPECT_EQ(Run("units remove Lobby").exitCode, 0);  // the first of that name
    EXPECT_EQ(Run("units list").out,
              "Gate 2\tgate.local\t7001\t7000\nLobby\t10.0.0.8\t5001\t5000\n");
}

TEST_F(SettingsCliTest, SecretsComeFromStandardInputAndAreNeverShown) {
    EXPECT_EQ(Run("security set-pin", "4711\n").exitCode, 0);
    {
        const SecurityInfo info = StoredSecurity(config_);
        EXPECT_EQ(info.Type, SimplePassword);
        EXPECT_EQ(info.Password, u"4711");
    }
    Result shown = Run("security show");
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.out.find("Type: 1"), std::string::npos);
    EXPECT_EQ(shown.out.find("4711"), std::string::npos);
    EXPECT_EQ(FileBytes().find("4711"), std::string::npos);

    const std::string before = FileBytes();
    EXPECT_NE(Run("security set-pin", "1234567890\n").exitCode, 0);
    EXPECT_NE(Run("security set-pin", "12a4\n").exitCode, 0);
    EXPECT_NE(Run("security set-pin", "").exitCode, 0);  // no line at all
    EXPECT_NE(Run("security set-advanced ann home", std::string(100, 'p') + "\n").exitCode, 0);
    EXPECT_NE(Run("security set-advanced 'a<n' home", "pw\n").exitCode, 0);
    EXPECT_EQ(FileBytes(), before);

    EXPECT_EQ(Run("security set-advanced ann home", "pass word\r\nignored\n").exitCode, 0);
    {
        const SecurityInfo info = StoredSecurity(config_);
        EXPECT_EQ(info.Type, AdvancedPassword);
        EXPECT_EQ(info.User, u"ann");
        EXPECT_EQ(info.Domain, u"home");
        EXPECT_EQ(info.Password, u"pass word");
    }
    shown = Run("security show");
    EXPECT_EQ(shown.out.find("pass word"), std::string::npos);
    EXPECT_NE(shown.out.find("User: ann\n"), std::string::npos);

    EXPECT_EQ(Run("security set-none").exitCode, 0);
    EXPECT_NE(FileBytes().find("<Type>0</Type>\r\n<User></User>\r\n<Domain></Domain>\r\n"
                               "<PIN></PIN>\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tarn::settings
