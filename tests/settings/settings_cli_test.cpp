// tarnview-cli units and security, run as a program on a settings file of its own: what they
// write, what they refuse, that secrets come from standard input and are never printed, that
// listing leaves no file behind, that a file they cannot read is never destroyed, and that
// commands run at once lose nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    std::string err;
};

constexpr std::string_view kOneUnitFile =
    "<ClientData>\r\n<Units>\r\n<Unit>\r\n<Name>Lobby</Name>\r\n<Addr>10.0.0.7</Addr>\r\n"
    "<LivePort>5001</LivePort>\r\n<DataPort>5000</DataPort>\r\n</Unit>\r\n</Units>\r\n"
    "</ClientData>\r\n";

class SettingsCliTest : public testing::Test {
protected:

    // Runs tarnview-cli with `args` and --config, `input` on standard input; standard output and
    // standard error captured apart. `prefix` goes before the program (another user, say).
    Result Run(const std::string& args, const std::string& input = "",
               const std::string& prefix = "") const {
        const std::string inputFile = (dir_ / "stdin").string();
        const std::string errorFile = (dir_ / "stderr").string();
        std::ofstream(inputFile, std::ios::binary) << input;
        const std::string command = prefix + std::string(TARN_CLI) + " " + args + " --config '" +
                                    config_ + "' <'" + inputFile + "' 2>'" + errorFile + "'";
        Result result;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return result;
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        const int status = ::pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = test::ReadFileBytes(errorFile);
        fs::remove(inputFile);
        fs::remove(errorFile);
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

    // Refused before the file is touched: what it cannot hold or would give back changed (a
    // usage error, 2), and a unit that is not there (a failure, 1).
    const std::string before = FileBytes();
    struct Refusal {
        const char* args;
        int exitCode;
        const char* message;
    };
    const Refusal refusals[] = {
        {"units add 'a<b' x", 2, "A unit name cannot contain \"<\""},
        {"units add x 'y<'", 2, "An address cannot contain \"<\""},
        {"units add '' x", 2, "Enter a unit name"},
        {"units add x y --live-port 65536", 2, "Invalid Live Port"},
        {"units add \"$(printf 'Gate\\tNorth')\" x", 2, "cannot contain a tab, a line break"},
        {"units add \"$(printf 'Gate\\nNorth')\" x", 2, "cannot contain a tab, a line break"},
        {"units add 'Lobby ' x", 2, "A unit name cannot begin or end with a space"},
        {"units add Lobby ' 10.0.0.7'", 2, "An address cannot begin or end with a space"},
        {"units add '\xc5\x81\xc3\xb3" "d\xc5\xba' x", 2,
         "The unit name has characters that cannot be stored"},
        {"units remove Nobody", 1, "no unit named \"Nobody\""},
        {"units add x", 2, "units add needs NAME and ADDR"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args);
        const Result result = Run(r.args);
        EXPECT_EQ(result.exitCode, r.exitCode);
        EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(FileBytes(), before);
    // Characters Windows-1252 holds come back as typed.
    EXPECT_EQ(Run("units add 'Caf\xc3\xa9 \xe2\x82\xac' 10.0.0.9").exitCode, 0);
    EXPECT_NE(Run("units list").out.find("Caf\xc3\xa9 \xe2\x82\xac\t10.0.0.9"), std::string::npos);
    EXPECT_EQ(Run("units remove 'Caf\xc3\xa9 \xe2\x82\xac'").exitCode, 0);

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

    // A login that can never authenticate is refused with what it lacks; the file keeps its
    // bytes.
    const std::string whole = FileBytes();
    const struct {
        const char* args;
        const char* input;
        const char* message;
    } partial[] = {
        {"security set-advanced ann home", "\n", "A username needs a password"},
        {"security set-advanced ann ''", "\n", "A username needs a password"},
        {"security set-advanced '' ''", "pw\n", "A password needs a username"},
        {"security set-advanced '' home", "\n", "A domain needs a username and a password"},
    };
    for (const auto& p : partial) {
        const Result r = Run(p.args, p.input);
        EXPECT_EQ(r.exitCode, 2) << p.args;
        EXPECT_EQ(r.err, std::string("tarnview-cli: cannot set the security: ") + p.message + "\n");
        EXPECT_EQ(FileBytes(), whole) << p.args;
    }

    EXPECT_EQ(Run("security set-none").exitCode, 0);
    EXPECT_NE(FileBytes().find("<Type>0</Type>\r\n<User></User>\r\n<Domain></Domain>\r\n"
                               "<PIN></PIN>\r\n"),
              std::string::npos);
}

// A settings file the command cannot read, or could not read completely, is never lost: the
// listing fails and says why, a change to a file that cannot be read is refused, and a change to
// one read only in part keeps its bytes as NAME.bak first.
TEST_F(SettingsCliTest, FilesThatCannotBeReadAreNeverLost) {
    std::string randomBytes(600, '\0');
    uint32_t state = 12345;
    for (char& c : randomBytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    const std::string cutInAUnit =
        "<ClientData>\r\n<Units>\r\n<Unit>\r\n<Name>Lobby</Name>\r\n<Addr>10.0.0.7</Addr>\r\n"
        "<LivePort>5001</LivePort>\r\n<DataPort>5000</DataPort>\r\n</Unit>\r\n<Unit>\r\n<Na";
    // Run as root, the program can read any file; it then runs as "nobody" for that case.
    const bool root = ::geteuid() == 0;
    const std::string asOtherUser =
        root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";

    enum class Kind { Folder, Unreadable, Damaged };
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes;
        const char* reason;     // in the message
        const char* keptUnit;   // a unit read before the damage, "" when none
    };
    const Case cases[] = {
        {"a folder", Kind::Folder, "", "Is a directory", ""},
        {"a file the user cannot read", Kind::Unreadable, std::string(kOneUnitFile),
         "Permission denied", ""},
        {"random bytes", Kind::Damaged, randomBytes, "not read completely", ""},
        {"a text of another program", Kind::Damaged,
         "[Desktop Entry]\nName=Files\nExec=files %U\n", "not read completely", ""},
        {"a file cut in the middle of a unit", Kind::Damaged, cutInAUnit, "not read completely",
         "Lobby\t10.0.0.7\t5001\t5000\n"},
    };
    struct Command {
        const char* args;
        const char* input;
        bool changes;
    };
    const Command commands[] = {
        {"units list", "", false},
        {"units add Gate 10.0.0.9", "", true},
        {"security set-pin", "4711\n", true},
    };
    for (const Case& c : cases) {
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(c.name) + ", " + command.args);
            fs::remove_all(config_);
            fs::remove(config_ + ".bak");
            const std::string prefix = c.kind == Kind::Unreadable ? asOtherUser : "";
            if (c.kind == Kind::Folder) {
                fs::create_directory(config_);
            } else {
                std::ofstream(config_, std::ios::binary) << c.bytes;
            }
            if (c.kind == Kind::Unreadable) {
                // The folder lets anyone replace the file: only the program's care keeps it.
                fs::permissions(dir_, fs::perms::all);
                fs::permissions(config_, root ? fs::perms::owner_read | fs::perms::owner_write
                                              : fs::perms::none);
            }

            const Result r = Run(command.args, command.input, prefix);
            if (c.kind == Kind::Unreadable) fs::permissions(config_, fs::perms::owner_all);
            EXPECT_NE(r.err.find(config_), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            if (c.kind == Kind::Folder) {
                EXPECT_EQ(r.exitCode, 1);
                EXPECT_TRUE(fs::is_directory(config_));
                EXPECT_FALSE(fs::exists(config_ + ".bak"));
                continue;
            }
            const bool replaced = c.kind == Kind::Damaged && command.changes;
            EXPECT_EQ(r.exitCode, replaced ? 0 : 1);
            if (!replaced) {
                EXPECT_EQ(FileBytes(), c.bytes);  // untouched
                EXPECT_FALSE(fs::exists(config_ + ".bak"));
                if (!command.changes) {
                    EXPECT_EQ(r.out, c.keptUnit);  // what was read is still shown
                }
                continue;
            }
            EXPECT_EQ(test::ReadFileBytes(config_ + ".bak"), c.bytes);
            const Result listed = Run("units list");
            EXPECT_EQ(listed.exitCode, 0) << listed.err;
            const bool added = std::string(command.args).find("add") != std::string::npos;
            const std::string gate = added ? "Gate\t10.0.0.9\t5001\t5000\n" : "";
            EXPECT_EQ(listed.out, c.keptUnit + gate);
        }
    }
}

TEST_F(SettingsCliTest, AddsRunAtOnceKeepEveryUnit) {
    constexpr int kAdds = 10;
    std::string script;
    for (int i = 0; i < kAdds; ++i) {
        script += std::string(TARN_CLI) + " units add U" + std::to_string(i) + " 10.0.0." +
                  std::to_string(i) + " --config '" + config_ + "' & ";
    }
    script += "wait";
    ASSERT_EQ(std::system(script.c_str()), 0);
    const Result listed = Run("units list");
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), kAdds) << listed.out;
    for (int i = 0; i < kAdds; ++i) {
        EXPECT_NE(listed.out.find("U" + std::to_string(i) + "\t"), std::string::npos) << i;
    }
}

}  // namespace
}  // namespace tarn::settings
