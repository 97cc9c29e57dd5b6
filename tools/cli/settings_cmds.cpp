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

std::string SettingsPath(const CommandLine& args) {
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

OpenSettings Open(const CommandLine& args, bool forChange) {
    const std::string path = SettingsPath(args);
    OpenSettings open;
    if (forChange) {
        open.lock = std::make_unique<SettingsLock>(path);
        if (!open.lock->Held()) return open;
    }
    open.store = std::make_unique<SettingsStore>(path);
    open.store->SetSaveOnDestruction(false);
    // A change holds the lock from the reading on; a listing takes none.
    open.store->SetLockedByCaller(true);
    return open;
}

// Runs `change` on the settings file when it can be changed. A file that was not read
// completely is named on standard error (it is kept as NAME.bak by the save).
template <class Change>
int WithSettings(const CommandLine& args, bool forChange, Change change) {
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

int RefuseEntry(std::string_view what, const settings::EntryCheck& check) {
    return Refuse(std::string(what) + ": " + ToUtf8(check.message));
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

std::u16string Port(const CommandLine& args, std::string_view name, std::string_view fallback) {
    return FromUtf8(args.Get(name, fallback));
}

settings::EntryCheck CheckNewUnit(const CommandLine& args) {
    return settings::CheckUnitEntry(FromUtf8(args.Arguments()[1]), FromUtf8(args.Arguments()[2]),
                                    Port(args, "live-port", "5001"),
                                    Port(args, "data-port", "5000"));
}

int AddUnit(SettingsStore& store, const CommandLine& args) {
    store.AddUnit(FromUtf8(args.Arguments()[1]), FromUtf8(args.Arguments()[2]),
                  Port(args, "live-port", "5001"), Port(args, "data-port", "5000"));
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

// Stores a fresh record (checked already) as the security dialog does: the remembered login
// is cleared.
int StoreSecurity(SettingsStore& store, int32_t type, std::u16string user, std::u16string domain,
                  std::u16string password) {
    SecurityInfo info;
    info.Type = type;
    info.User = std::move(user);
    info.Domain = std::move(domain);
    info.Password = std::move(password);
    store.SetSecurity(info);
    return Saved(store);
}

}  // namespace

int RunUnits(CommandLine& args) {
    if (args.Help()) return cmdline::PrintHelp(kUnitsUsage);
    const auto& words = args.Arguments();
    const std::string action = words.empty() ? "" : words[0];
    const bool portsGiven = args.Has("live-port") || args.Has("data-port");
    const size_t wanted = action == "list" ? 1 : action == "add" ? 3 : action == "remove" ? 2 : 0;
    if (wanted == 0) {
        return UsageFail("units", action.empty() ? "units needs list, add or remove"
                                                 : "unknown units action " + action);
    }
    if (!args.AtMostArguments(wanted)) return UsageFail("units", args.Error());
    if (words.size() < wanted) {
        return UsageFail("units", action == "add" ? "units add needs NAME and ADDR"
                                                  : "units remove needs the unit's NAME");
    }
    if (portsGiven && action != "add") {
        return UsageFail("units", "--live-port and --data-port go with units add only");
    }
    if (action == "list") {
        return WithSettings(args, false, [](SettingsStore& store) { return ListUnits(store); });
    }
    if (action == "add") {
        // The entry is checked before the settings file is touched.
        const auto check = CheckNewUnit(args);
        if (!check.Ok()) return RefuseEntry("cannot add the unit", check);
        return WithSettings(args, true, [&](SettingsStore& store) { return AddUnit(store, args); });
    }
    return WithSettings(args, true,
                        [&](SettingsStore& store) { return RemoveUnit(store, words[1]); });
}

int RunSecurity(CommandLine& args) {
    if (args.Help()) return cmdline::PrintHelp(kSecurityUsage);
    const auto& words = args.Arguments();
    const std::string action = words.empty() ? "" : words[0];
    const size_t wanted = action == "show" || action == "set-none" || action == "set-pin" ? 1
                          : action == "set-advanced"                                    ? 3
                                                                                        : 0;
    if (wanted == 0) {
        return UsageFail("security", action.empty()
                                         ? "security needs show, set-none, set-pin or set-advanced"
                                         : "unknown security action " + action);
    }
    if (!args.AtMostArguments(wanted)) return UsageFail("security", args.Error());
    if (words.size() < wanted) {
        return UsageFail("security", "security set-advanced needs USER and DOMAIN");
    }
    if (action == "show") {
        return WithSettings(args, false, [](SettingsStore& store) { return ShowSecurity(store); });
    }
    if (action == "set-none") {
        return WithSettings(args, true, [](SettingsStore& store) {
            return StoreSecurity(store, settings::NoPassword, u"", u"", u"");
        });
    }
    std::u16string secret;
    std::string error;
    if (!ReadSecretLine(action == "set-pin" ? "PIN: " : "Password: ", secret, error)) {
        return Refuse(error);
    }
    const int32_t type =
        action == "set-pin" ? settings::SimplePassword : settings::AdvancedPassword;
    const std::u16string user = type == settings::AdvancedPassword ? FromUtf8(words[1]) : u"";
    const std::u16string domain = type == settings::AdvancedPassword ? FromUtf8(words[2]) : u"";
    const auto check = settings::CheckSecurityEntry(type, user, domain, secret);
    if (!check.Ok()) return RefuseEntry("cannot set the security", check);
    return WithSettings(args, true, [&](SettingsStore& store) {
        return StoreSecurity(store, type, user, domain, std::move(secret));
    });
}

}  // namespace tarn::cli
