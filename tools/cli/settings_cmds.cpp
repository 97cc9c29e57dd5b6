// tarnview-cli units and security: list and edit the units and the security setting of the
// settings file through SettingsStore, with the checks of the viewer's dialogs. A PIN or
// password is read as one line from standard input, never from the command line, and is never
// printed.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "settings/entry_checks.h"
#include "settings/settings_lock.h"
#include "settings/settings_store.h"
#include "tools/cli/commands.h"

namespace tarn::cli {
namespace {

using platform::FromUtf8;
using platform::ToUtf8;
using settings::SecurityInfo;
using settings::SettingsLock;
using settings::SettingsStore;

constexpr std::string_view kUnitsUsage =
    "usage: tarnview-cli units list [--config PATH]\n"
    "       tarnview-cli units add NAME ADDR [--live-port N] [--data-port N] [--config PATH]\n"
    "       tarnview-cli units remove NAME [--config PATH]\n"
    "\n"
    "list prints one unit a line: name, address, live port, data port (tab-separated).\n"
    "add appends a unit (ports default to 5001 live and 5000 data); remove deletes the first\n"
    "unit of that name. The settings file is --config, else the viewer's own.\n";

constexpr std::string_view kSecurityUsage =
    "usage: tarnview-cli security show [--config PATH]\n"
    "       tarnview-cli security set-none [--config PATH]\n"
    "       tarnview-cli security set-pin [--config PATH]             (PIN on standard input)\n"
    "       tarnview-cli security set-advanced USER DOMAIN [--config PATH]\n"
    "                                                   (password on standard input)\n"
    "\n"
    "The PIN (at most 9 digits) or password is one line of standard input; its line end is not\n"
    "part of it. show never prints it. Setting the security clears the remembered login.\n";

std::string SettingsPath(const Args& args) {
    return args.Has("config") ? args.Get("config")
                              : platform::ResolvePath(settings::SettingsFilePath);
}

// The settings file opened for one command. A change is one read-change-write under the
// settings lock, so commands run at once lose nothing; a listing only reads. The store writes
// only when the command changes something.
struct OpenSettings {
    std::unique_ptr<SettingsLock> lock;
    std::unique_ptr<SettingsStore> store;
};

OpenSettings Open(const Args& args, bool forChange) {
    const std::string path = SettingsPath(args);
    OpenSettings open;
    if (forChange) {
        open.lock = std::make_unique<SettingsLock>(path);
        if (!open.lock->Held()) return open;
    }
    open.store = std::make_unique<SettingsStore>(path);
    open.store->SetSaveOnDestruction(false);
    return open;
}

// Runs `change` on the settings file when it can be changed. A file that was not read
// completely is named on standard error (it is kept as NAME.bak by the save).
template <class Change>
int WithSettings(const Args& args, bool forChange, Change change) {
    OpenSettings open = Open(args, forChange);
    if (!open.store) return Fail(open.lock->Error());
    SettingsStore& store = *open.store;
    if (!store.Readable()) return Fail(ToUtf8(store.LoadMessage()));
    if (!forChange) {
        const int status = change(store);
        // A listing of a damaged file shows what was read and fails: it is not the whole file.
        if (!store.LoadMessage().empty()) return Fail(ToUtf8(store.LoadMessage()));
        return status;
    }
    if (!store.LoadMessage().empty()) Note(ToUtf8(store.LoadMessage()));
    return change(store);
}

int Saved(const SettingsStore& store) {
    if (store.LastSaveSucceeded()) return 0;
    return Fail(ToUtf8(store.SaveMessage()));
}

int FailCheck(std::string_view what, const settings::EntryCheck& check) {
    return Fail(std::string(what) + ": " + ToUtf8(check.message));
}

// Turns off the terminal's echo while a secret is typed, when standard input is a terminal.
class HiddenInput {
public:
    explicit HiddenInput(const char* prompt) {
        if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        std::fprintf(stderr, "%s", prompt);
    }
    ~HiddenInput() {
        if (!active_) return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        std::fprintf(stderr, "\n");
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

// One line of standard input without its line end (LF or CR LF). False when the input ends
// before anything was read or the line is longer than any secret the settings keep.
bool ReadSecretLine(const char* prompt, std::u16string& secret, std::string& error) {
    constexpr size_t kMaxLine = 4096;
    HiddenInput hidden(prompt);
    std::string line;
    bool sawAnything = false;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        sawAnything = true;
        if (c == '\n') break;
        if (line.size() == kMaxLine) {
            error = "the line on standard input is too long";
            return false;
        }
        line += static_cast<char>(c);
    }
    if (!sawAnything) {
        error = "nothing on standard input (the secret is read from there, one line)";
        return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    secret = FromUtf8(line);
    return true;
}

int ListUnits(const SettingsStore& store) {
    for (int32_t i = 0; i < store.UnitCount(); ++i) {
        settings::UnitInfo unit;
        store.GetUnit(i, unit);
        std::printf("%s\t%s\t%d\t%d\n", ToUtf8(unit.Name).c_str(), ToUtf8(unit.Addr).c_str(),
                    static_cast<int>(unit.LivePort), static_cast<int>(unit.DataPort));
    }
    return 0;
}

int AddUnit(SettingsStore& store, const Args& args) {
    const std::u16string name = FromUtf8(args.Positional()[1]);
    const std::u16string addr = FromUtf8(args.Positional()[2]);
    const std::u16string livePort = FromUtf8(args.Get("live-port", "5001"));
    const std::u16string dataPort = FromUtf8(args.Get("data-port", "5000"));
    const auto check = settings::CheckUnitEntry(name, addr, livePort, dataPort);
    if (!check.Ok()) return FailCheck("cannot add the unit", check);
    store.AddUnit(name, addr, livePort, dataPort);
    return Saved(store);
}

int RemoveUnit(SettingsStore& store, const std::string& nameUtf8) {
    const std::u16string name = FromUtf8(nameUtf8);
    for (int32_t i = 0; i < store.UnitCount(); ++i) {
        std::u16string candidate;
        if (store.GetUnitName(i, candidate) && candidate == name) {
            store.DeleteUnit(i);
            return Saved(store);
        }
    }
    return Fail("no unit named \"" + nameUtf8 + "\" in " + store.FilePath());
}

const char* TypeName(int32_t type) {
    switch (type) {
        case settings::NoPassword: return "no password";
        case settings::SimplePassword: return "PIN";
        case settings::AdvancedPassword: return "user, domain and password";
        default: return "unknown";
    }
}

int ShowSecurity(const SettingsStore& store) {
    SecurityInfo info;
    store.GetSecurity(info);
    std::printf("Type: %d (%s)\n", static_cast<int>(info.Type), TypeName(info.Type));
    std::printf("User: %s\n", ToUtf8(info.User).c_str());
    std::printf("Domain: %s\n", ToUtf8(info.Domain).c_str());
    std::printf("Password: %s\n", info.Password.empty() ? "not set" : "set");
    std::printf("Remember: %d\n", info.Remember ? 1 : 0);
    std::printf("LastUser: %s\n", ToUtf8(info.LastUser).c_str());
    std::printf("LastDomain: %s\n", ToUtf8(info.LastDomain).c_str());
    return 0;
}

// Stores a fresh record as the security dialog does: the remembered login is cleared.
int StoreSecurity(SettingsStore& store, int32_t type, std::u16string user, std::u16string domain,
                  std::u16string password) {
    const auto check = settings::CheckSecurityEntry(type, user, domain, password);
    if (!check.Ok()) return FailCheck("cannot set the security", check);
    SecurityInfo info;
    info.Type = type;
    info.User = std::move(user);
    info.Domain = std::move(domain);
    info.Password = std::move(password);
    store.SetSecurity(info);
    return Saved(store);
}

}  // namespace

int RunUnits(Args& args) {
    if (args.Help()) return Usage(kUnitsUsage);
    if (!args.OnlyOptions({"live-port", "data-port"})) return Fail(args.Error());
    const auto& words = args.Positional();
    const std::string action = words.empty() ? "" : words[0];
    const bool portsGiven = args.Has("live-port") || args.Has("data-port");
    if (action == "list" && words.size() == 1 && !portsGiven) {
        return WithSettings(args, false, [](SettingsStore& store) { return ListUnits(store); });
    }
    if (action == "add" && words.size() == 3) {
        return WithSettings(args, true, [&](SettingsStore& store) { return AddUnit(store, args); });
    }
    if (action == "remove" && words.size() == 2 && !portsGiven) {
        return WithSettings(args, true,
                            [&](SettingsStore& store) { return RemoveUnit(store, words[1]); });
    }
    return Fail("usage: units list | add NAME ADDR [--live-port N] [--data-port N] | remove NAME"
                " (see units --help)");
}

int RunSecurity(Args& args) {
    if (args.Help()) return Usage(kSecurityUsage);
    if (!args.OnlyOptions({})) return Fail(args.Error());
    const auto& words = args.Positional();
    const std::string action = words.empty() ? "" : words[0];
    if (action == "show" && words.size() == 1) {
        return WithSettings(args, false, [](SettingsStore& store) { return ShowSecurity(store); });
    }
    if (action == "set-none" && words.size() == 1) {
        return WithSettings(args, true, [](SettingsStore& store) {
            return StoreSecurity(store, settings::NoPassword, u"", u"", u"");
        });
    }
    std::u16string secret;
    std::string error;
    if (action == "set-pin" && words.size() == 1) {
        if (!ReadSecretLine("PIN: ", secret, error)) return Fail(error);
        return WithSettings(args, true, [&](SettingsStore& store) {
            return StoreSecurity(store, settings::SimplePassword, u"", u"", std::move(secret));
        });
    }
    if (action == "set-advanced" && words.size() == 3) {
        if (!ReadSecretLine("Password: ", secret, error)) return Fail(error);
        return WithSettings(args, true, [&](SettingsStore& store) {
            return StoreSecurity(store, settings::AdvancedPassword, FromUtf8(words[1]),
                                 FromUtf8(words[2]), std::move(secret));
        });
    }
    return Fail("usage: security show | set-none | set-pin | set-advanced USER DOMAIN"
                " (see security --help)");
}

}  // namespace tarn::cli
