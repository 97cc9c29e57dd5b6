// SettingsStore: the bytes of the file it writes, what it loads from odd files, the unit and
// security operations, and the atomic save (a save killed half-way leaves the old file whole).
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "settings/base64_codec.h"
#include "settings/credential_protector.h"
#include "settings/settings_lock.h"
#include "tests/settings/stored_security.h"
#include "tests/support/temp_dir.h"

namespace tarn::settings {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public testing::Test {
protected:

    std::string FileBytes() const { return test::ReadFileBytes(path_); }
    void WriteFile(std::string_view bytes) const {
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    // The files beside the settings file, not counting its lock file (which stays by design).
    size_t FilesInFolder() const {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(dir_))
            n += entry.path().filename() != "Tarncfg.xml.lock" ? 1 : 0;
        return n;
    }

    test::TempDir temp_{"tarn-settings"};
    fs::path dir_ = temp_.Path();
    std::string path_ = (dir_ / "Tarncfg.xml").string();
};

constexpr std::string_view kOneUnit =
    "<ClientData>\r\n<Units>\r\n<Unit>\r\n<Name>Lobby</Name>\r\n<Addr>10.0.0.7</Addr>\r\n"
    "<LivePort>5001</LivePort>\r\n<DataPort>5000</DataPort>\r\n</Unit>\r\n</Units>\r\n"
    "</ClientData>\r\n";

TEST_F(SettingsStoreTest, WithoutAFileTheEmptyRootIsSavedOnlyWhenAsked) {
    const std::string nested = (dir_ / "new" / "folder" / "Tarncfg.xml").string();
    {
        SettingsStore store(nested);
        EXPECT_EQ(store.UnitCount(), 0);
        SecurityInfo info;
        EXPECT_TRUE(store.GetSecurity(info));
        EXPECT_EQ(info.Type, NoPassword);
        EXPECT_TRUE(store.Readable());
        EXPECT_TRUE(store.LoadMessage().empty());
    }
    EXPECT_FALSE(fs::exists(nested));  // nothing changed, nothing written
    EXPECT_TRUE(SettingsStore(nested).Save());
    EXPECT_EQ(test::ReadFileBytes(nested), "<ClientData>\r\n</ClientData>\r\n");
}

TEST_F(SettingsStoreTest, AddUnitWritesTenLines) {
    SettingsStore store(path_);
    EXPECT_TRUE(store.AddUnit(u"Lobby", u"10.0.0.7", u"5001", u"5000"));
    EXPECT_TRUE(store.LastSaveSucceeded());
    EXPECT_EQ(FileBytes(), kOneUnit);
    EXPECT_EQ(FilesInFolder(), 1u);  // no temporary file left behind
}

TEST_F(SettingsStoreTest, UnitOperations) {
    SettingsStore store(path_);
    store.AddUnit(u"Gate", u"gate.local", u"port", u" 42x");
    store.AddUnit(u"Yard", u"10.0.0.2", u"1", u"2");
    store.AddUnit(u"Gate", u"10.0.0.3", u"3", u"4");

    UnitInfo unit;
    ASSERT_TRUE(store.GetUnit(0, unit));
    EXPECT_EQ(unit.LivePort, 0);  // not a number
    EXPECT_EQ(unit.DataPort, 42);

    std::u16string addr;
    int32_t live = -1, data = -1;
    ASSERT_TRUE(store.FindUnitByName(u"Gate", addr, live, data));
    EXPECT_EQ(addr, u"gate.local");  // the first of two with that name
    EXPECT_FALSE(store.FindUnitByName(u"gate", addr, live, data));

    const std::string before = FileBytes();
    for (int32_t position : {-1, 3}) {
        std::u16string name;
        EXPECT_FALSE(store.GetUnit(position, unit));
        EXPECT_FALSE(store.GetUnitName(position, name));
        EXPECT_FALSE(store.ModifyUnit(position, u"X", u"Y", u"1", u"2"));
        EXPECT_FALSE(store.DeleteUnit(position));
    }
    EXPECT_EQ(store.UnitCount(), 3);
    EXPECT_EQ(FileBytes(), before);

    ASSERT_TRUE(store.ModifyUnit(1, u"Yard 2", u"10.0.0.9", u"7001", u"7000"));
    ASSERT_TRUE(store.DeleteUnit(0));
    std::u16string name;
    ASSERT_TRUE(store.GetUnitName(0, name));
    EXPECT_EQ(name, u"Yard 2");
    SettingsStore reloaded(path_);
    reloaded.SetSaveOnDestruction(false);
    ASSERT_EQ(reloaded.UnitCount(), 2);
    ASSERT_TRUE(reloaded.GetUnit(0, unit));
    EXPECT_EQ(unit.Addr, u"10.0.0.9");
    EXPECT_EQ(unit.LivePort, 7001);
}

TEST_F(SettingsStoreTest, LoadsWhatOddFilesHold) {
    // Another root name, attributes, an unknown element, and the text ending inside a unit:
    // security and the first unit stay, the broken unit does not, unknowns are not written.
    WriteFile(
        "<Settings version = \"2\">\r\n<Security><Type>1</Type><Colour>red</Colour></Security>"
        "\r\n<Units>\r\n<Unit><Name>A\xe9</Name><Addr>a</Addr></Unit>\r\n<Unit><Name>B</Name>");
    SettingsStore store(path_);
    ASSERT_EQ(store.UnitCount(), 1);
    std::u16string name;
    store.GetUnitName(0, name);
    EXPECT_EQ(name, u"A\u00e9");
    SecurityInfo info;
    store.GetSecurity(info);
    EXPECT_EQ(info.Type, SimplePassword);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(FileBytes(),
              "<ClientData>\r\n<Security>\r\n<Type>1</Type>\r\n</Security>\r\n<Units>\r\n"
              "<Unit>\r\n<Name>A\xe9</Name>\r\n<Addr>a</Addr>\r\n</Unit>\r\n</Units>\r\n"
              "</ClientData>\r\n");

    // A zero byte ends the text there: the unit after it is not read.
    constexpr char kZero[] =
        "<ClientData><Units><Unit><Name>C</Name></Unit>\0<Unit><Name>D</Name></Unit></Units>"
        "</ClientData>";
    WriteFile(std::string_view(kZero, sizeof kZero - 1));
    SettingsStore second(path_);
    second.SetSaveOnDestruction(false);
    EXPECT_EQ(second.UnitCount(), 1);
}

TEST_F(SettingsStoreTest, SecuritySetAndGet) {
    {
        SettingsStore store(path_);
        SecurityInfo info;
        info.Type = NoPassword;
        EXPECT_TRUE(store.SetSecurity(info));
        EXPECT_EQ(FileBytes(),
                  "<ClientData>\r\n<Security>\r\n<Type>0</Type>\r\n<User></User>\r\n"
                  "<Domain></Domain>\r\n<PIN></PIN>\r\n<Remember>0</Remember>\r\n"
                  "<LastUser></LastUser>\r\n<LastDomain></LastDomain>\r\n</Security>\r\n"
                  "</ClientData>\r\n");

        info = SecurityInfo{AdvancedPassword, u"ann", u"home", u"s3cret \u00e9",
                            true, u"bob", u"work"};
        store.SetSecurity(info);
    }
    const std::string file = FileBytes();
    EXPECT_EQ(file.find("s3cret"), std::string::npos);  // never in plain

    SettingsStore store(path_);
    store.SetSaveOnDestruction(false);
    SecurityInfo info;
    store.GetSecurity(info);
    EXPECT_EQ(info.Type, AdvancedPassword);
    EXPECT_EQ(info.User, u"ann");
    EXPECT_EQ(info.Domain, u"home");
    EXPECT_EQ(info.Password, u"s3cret \u00e9");
    EXPECT_TRUE(info.Remember);
    EXPECT_EQ(info.LastUser, u"bob");
    EXPECT_EQ(info.LastDomain, u"work");

    std::u16string text;
    ASSERT_TRUE(store.GetAuthenticationText(text));
    EXPECT_EQ(text.front(), u'A');  // byte 1 in front: base64 "AQ..", "AR..", ... "A/.."
}

TEST_F(SettingsStoreTest, GetSecurityKeepsWhatTheFileDoesNotSay) {
    // No Security element: only Type and Remember are set.
    SettingsStore empty(path_);
    empty.SetSaveOnDestruction(false);
    SecurityInfo info{SimplePassword, u"u", u"d", u"p", true, u"lu", u"ld"};
    empty.GetSecurity(info);
    EXPECT_EQ(info.Type, NoPassword);
    EXPECT_FALSE(info.Remember);
    EXPECT_EQ(info.Password, u"p");
    EXPECT_EQ(info.LastUser, u"lu");

    // A PIN that cannot be revealed leaves the password as it was; no Remember element clears
    // the remembered login.
    WriteFile("<ClientData><Security><Type>1</Type><PIN>not*base64</PIN><LastUser>x</LastUser>"
              "</Security></ClientData>");
    const SecurityInfo fresh = StoredSecurity(path_);
    EXPECT_EQ(fresh.Type, SimplePassword);
    EXPECT_EQ(fresh.Password, u"");
    EXPECT_FALSE(fresh.Remember);
    EXPECT_EQ(fresh.LastUser, u"");
}

TEST_F(SettingsStoreTest, DefaultPathComesFromTheEnvironment) {
    const char* old = std::getenv("TARNVIEW_CONFIG");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TARNVIEW_CONFIG", path_.c_str(), 1);
    {
        SettingsStore store;
        EXPECT_EQ(store.FilePath(), path_);
        store.AddUnit(u"Lobby", u"10.0.0.7", u"5001", u"5000");
    }
    if (old != nullptr) {
        ::setenv("TARNVIEW_CONFIG", saved.c_str(), 1);
    } else {
        ::unsetenv("TARNVIEW_CONFIG");
    }
    EXPECT_EQ(FileBytes(), kOneUnit);
}

TEST_F(SettingsStoreTest, SaveReplacesTheFileBehindALinkAndKeepsItsMode) {
    SettingsStore(path_).Save();  // a new file: readable by its owner only
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const std::string link = (dir_ / "link.xml").string();
    fs::create_symlink(path_, link);
    {
        SettingsStore store(link);
        store.AddUnit(u"Lobby", u"10.0.0.7", u"5001", u"5000");
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileBytes(), kOneUnit);
    EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Runs `body` in a child process whose files may not grow past `limit` bytes; returns the
// child's wait status.
template <class Body>
int RunWithFileSizeLimit(rlim_t limit, bool ignoreSignal, Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (ignoreSignal) ::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST_F(SettingsStoreTest, ASaveStoppedHalfWayLeavesTheOldFileWhole) {
    {
        SettingsStore store(path_);
        store.AddUnit(u"Lobby", u"10.0.0.7", u"5001", u"5000");
    }
    ASSERT_EQ(FileBytes(), kOneUnit);
    const auto growFile = [this](bool expectFailure) {
        SettingsStore store(path_);
        for (int i = 0; i < 20; ++i) store.AddUnit(u"Another unit", u"10.0.0.8", u"1", u"2");
        if (expectFailure && store.LastSaveSucceeded()) ::_exit(3);
        if (store.UnitCount() != 21) ::_exit(4);  // memory keeps the changes
    };

    // The process is killed (SIGXFSZ) while it writes the new file.
    const int killed = RunWithFileSizeLimit(kOneUnit.size() + 50, false, [&] { growFile(false); });
    ASSERT_TRUE(WIFSIGNALED(killed));
    EXPECT_EQ(WTERMSIG(killed), SIGXFSZ);
    EXPECT_EQ(FileBytes(), kOneUnit);

    // The write fails (EFBIG): the save reports it, removes its temporary file, and the old
    // file stays.
    for (const auto& entry : fs::directory_iterator(dir_)) {
        if (entry.path().filename() != "Tarncfg.xml") fs::remove(entry.path());
    }
    const int failed = RunWithFileSizeLimit(kOneUnit.size() + 50, true, [&] { growFile(true); });
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 0);
    EXPECT_EQ(FileBytes(), kOneUnit);
    EXPECT_EQ(FilesInFolder(), 1u);
}

// The viewer's start-up box and the command line take these: what could not be read is named
// with its reason, and is never written over or lost.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    fs::create_directory(path_);
    SettingsStore store(path_);
    EXPECT_FALSE(store.Readable());
    EXPECT_NE(store.LoadMessage().find(platform::FromUtf8(path_)), std::u16string::npos);
    EXPECT_NE(store.LoadMessage().find(u"Is a directory"), std::u16string::npos);
    store.AddUnit(u"Lobby", u"10.0.0.7", u"5001", u"5000");
    EXPECT_EQ(store.UnitCount(), 1);  // memory keeps the change
    EXPECT_FALSE(store.LastSaveSucceeded());
    EXPECT_NE(store.SaveMessage().find(platform::FromUtf8(path_)), std::u16string::npos);
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_FALSE(fs::exists(store.BackupPath()));
}

TEST_F(SettingsStoreTest, AFileReadInPartIsKeptBeforeTheFirstSave) {
    const std::string cut = std::string(kOneUnit.substr(0, kOneUnit.size() - 24)) + "<Unit><Na";
    WriteFile(cut);
    {
        SettingsStore store(path_);
        EXPECT_TRUE(store.Readable());
        EXPECT_EQ(store.UnitCount(), 1);
        EXPECT_NE(store.LoadMessage().find(platform::FromUtf8(path_ + ".bak")),
                  std::u16string::npos);
        EXPECT_FALSE(fs::exists(path_ + ".bak"));  // nothing is written before a change
        store.AddUnit(u"Gate", u"10.0.0.8", u"1", u"2");
        EXPECT_TRUE(store.LastSaveSucceeded());
        EXPECT_EQ(test::ReadFileBytes(path_ + ".bak"), cut);
        WriteFile(kOneUnit);
        std::ofstream(path_ + ".bak", std::ios::binary) << "later";
        store.DeleteUnit(1);  // the copy is made once
    }
    EXPECT_EQ(test::ReadFileBytes(path_ + ".bak"), "later");
    EXPECT_EQ(FileBytes(), kOneUnit);

    // A clean file, an empty one and one of blanks make no copy and no message.
    for (std::string_view clean : {kOneUnit, std::string_view(), std::string_view(" \r\n")}) {
        fs::remove(path_ + ".bak");
        WriteFile(clean);
        SettingsStore store(path_);
        EXPECT_TRUE(store.LoadMessage().empty());
        store.AddUnit(u"Gate", u"10.0.0.8", u"1", u"2");
        EXPECT_FALSE(fs::exists(path_ + ".bak"));
    }
}

TEST_F(SettingsStoreTest, DestructionWritesOnlyWhatIsNotOnDisk) {
    WriteFile(kOneUnit);
    {
        SettingsStore viewer(path_);  // left running while another program adds a unit
        SettingsStore(path_).AddUnit(u"Gate", u"10.0.0.8", u"1", u"2");
    }
    SettingsStore reread(path_);
    reread.SetSaveOnDestruction(false);
    EXPECT_EQ(reread.UnitCount(), 2);

    // A change whose save failed is written at destruction.
    const fs::path folder = dir_ / "sub";
    const std::string nested = (folder / "Tarncfg.xml").string();
    {
        SettingsStore store(nested);
        std::ofstream(folder.string()) << "in the way";
        store.AddUnit(u"Lobby", u"10.0.0.7", u"5001", u"5000");
        EXPECT_FALSE(store.LastSaveSucceeded());
        fs::remove(folder);
    }
    EXPECT_EQ(test::ReadFileBytes(nested), kOneUnit);
}

// The names of the units a settings file holds, in order.
std::vector<std::u16string> UnitNames(const std::string& path) {
    SettingsStore store(path);
    store.SetSaveOnDestruction(false);
    std::vector<std::u16string> names(static_cast<size_t>(store.UnitCount()));
    for (int32_t i = 0; i < store.UnitCount(); ++i) store.GetUnitName(i, names[static_cast<size_t>(i)]);
    return names;
}

// The viewer's store left open while another program (tarnview-cli, which holds the lock
// itself) changes the file: each of the viewer's changes is applied to what the file holds then,
// so nothing the other program wrote is lost, and the viewer's store holds it too.
TEST_F(SettingsStoreTest, ChangesApplyToWhatTheFileHoldsNow) {
    const auto otherProgram = [this](const std::function<void(SettingsStore&)>& change) {
        SettingsLock lock(path_);
        ASSERT_TRUE(lock.Held());
        SettingsStore cli(path_);
        cli.SetSaveOnDestruction(false);
        cli.SetLockedByCaller(true);
        change(cli);
    };
    SettingsStore viewer(path_);
    viewer.AddUnit(u"Lobby", u"10.0.0.7", u"5001", u"5000");
    otherProgram([](SettingsStore& s) { s.AddUnit(u"Gate", u"10.0.0.8", u"1", u"2"); });

    viewer.AddUnit(u"Yard", u"10.0.0.9", u"3", u"4");
    EXPECT_EQ(viewer.UnitCount(), 3);
    EXPECT_EQ(UnitNames(path_), (std::vector<std::u16string>{u"Lobby", u"Gate", u"Yard"}));
    std::u16string name;

    // The remembered login changes only its three fields: the other program's new unit and its
    // security setting stay.
    otherProgram([](SettingsStore& s) {
        SecurityInfo info;
        info.Type = AdvancedPassword;
        info.User = u"ann";
        info.Domain = u"home";
        info.Password = u"pw";
        s.SetSecurity(info);
        s.AddUnit(u"Dock", u"10.0.0.10", u"5", u"6");
    });
    viewer.SetRememberedLogin(true, u"ann", u"home");
    const SecurityInfo stored = StoredSecurity(path_);
    EXPECT_EQ(stored.Type, AdvancedPassword);
    EXPECT_EQ(stored.User, u"ann");
    EXPECT_EQ(stored.Password, u"pw");
    EXPECT_TRUE(stored.Remember);
    EXPECT_EQ(stored.LastUser, u"ann");
    EXPECT_EQ(stored.LastDomain, u"home");
    EXPECT_EQ(viewer.UnitCount(), 4);

    // Edit and delete find their unit where the file holds it now; a unit the other program
    // removed is not changed, and nothing is written.
    otherProgram([](SettingsStore& s) { s.DeleteUnit(0); });  // Lobby
    ASSERT_EQ(viewer.UnitCount(), 4);                         // not read again yet
    EXPECT_TRUE(viewer.ModifyUnit(1, u"Gate 2", u"10.0.0.8", u"1", u"2"));  // Gate, now at 0
    EXPECT_EQ(viewer.UnitCount(), 3);
    viewer.GetUnitName(0, name);
    EXPECT_EQ(name, u"Gate 2");
    otherProgram([](SettingsStore& s) { s.DeleteUnit(2); });  // Dock
    const std::string before = FileBytes();
    EXPECT_FALSE(viewer.DeleteUnit(2));  // Dock, gone
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(viewer.UnitCount(), 2);
}

// A change whose save failed stays in memory and is applied again, to what the file holds then,
// with the next change or at destruction.
TEST_F(SettingsStoreTest, AFailedChangeIsAppliedAgainLater) {
    const fs::path folder = dir_ / "sub";
    const std::string nested = (folder / "Tarncfg.xml").string();
    {
        SettingsStore store(nested);
        std::ofstream(folder.string()) << "in the way";  // no lock, no file
        store.AddUnit(u"Lobby", u"10.0.0.7", u"5001", u"5000");
        EXPECT_FALSE(store.LastSaveSucceeded());
        EXPECT_EQ(store.UnitCount(), 1);
        fs::remove(folder);
        {
            SettingsStore other(nested);  // meanwhile another program adds a unit
            other.AddUnit(u"Gate", u"10.0.0.8", u"1", u"2");
        }
        store.AddUnit(u"Yard", u"10.0.0.9", u"3", u"4");
        EXPECT_TRUE(store.LastSaveSucceeded());
        EXPECT_EQ(store.UnitCount(), 3);
    }
    EXPECT_EQ(UnitNames(nested), (std::vector<std::u16string>{u"Gate", u"Lobby", u"Yard"}));
}

}  // namespace
}  // namespace tarn::settings
