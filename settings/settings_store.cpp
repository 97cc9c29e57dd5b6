// SettingsStore: loading, the operations on units and security, and the atomic save, which
// never writes over a file it could not read.
#include "settings/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "net/xml_doc.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "settings/atomic_file.h"
#include "settings/credential_protector.h"
#include "settings/settings_lock.h"

namespace tarn::settings {

using platform::NarrowAnsi;
using platform::WidenAnsi;

// Parses the whole text into `root` as the ClientData element. The result is false when the text
// ends before the ClientData end tag, and whatever was read up to that point stays in `root`.
bool ReadSettingsText(std::u16string text, ClientData& root) {
    net::XmlDoc doc(std::move(text));
    doc.BeginRead();
    return root.ReadFrom(doc, u"ClientData");
}

// Writes the tree from the ClientData root and narrows it to single-byte ANSI, which is the form
// the file holds on disk.
std::string SettingsFileBytes(const ClientData& root) {
    net::XmlDoc doc;
    root.WriteTo(doc, "ClientData");
    return NarrowAnsi(doc.Text);
}

// Resolves the default settings path and delegates to the path constructor, so the file is loaded
// at construction.
SettingsStore::SettingsStore() : SettingsStore(platform::ResolvePath(SettingsFilePath)) {}

namespace {

// Missing is kept apart from Unreadable so that a first run starts with empty settings, while a
// file that exists but fails to read blocks every save.
enum class FileRead { Read, Missing, Unreadable };

// The whole file. A path that opens but cannot be read (a folder, a read error) is Unreadable
// with the system's reason, as is any failure to open it other than its absence.
FileRead ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only absence counts as Missing; any other failure, such as EACCES, makes the file
        // Unreadable.
        if (errno == ENOENT) return FileRead::Missing;
        reason = std::strerror(errno);
        return FileRead::Unreadable;
    }
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else {
        char chunk[16384];
        for (;;) {
            // An interrupted read is retried, a return of 0 ends the loop, and any other error
            // stops reading with its errno kept as the reason.
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                bytes.append(chunk, static_cast<size_t>(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                error = errno;
                break;
            }
        }
    }
    ::close(fd);
    if (error == 0) return FileRead::Read;
    reason = std::strerror(error);
    return FileRead::Unreadable;
}

// Empty text also counts as only space, so an empty file is treated as blank.
bool OnlySpace(std::u16string_view text) {
    for (char16_t c : text) {
        if (!net::IsXmlSpace(c)) return false;
    }
    return true;
}

}  // namespace

// Loading happens at once; any problem is reported through loadMessage_, and a file that could not
// be read disables saving.
SettingsStore::SettingsStore(std::string filePath) : filePath_(std::move(filePath)) { Load(); }

void SettingsStore::Load() {
    const std::u16string path = platform::FromUtf8(filePath_);
    std::string bytes;
    std::string reason;
    switch (ReadWholeFile(filePath_, bytes, reason)) {
        case FileRead::Missing:
            return;  // empty settings; the first save makes the file
        case FileRead::Unreadable:
            readable_ = false;
            loadMessage_ = u"Cannot read the settings file " + path + u" (" +
                           platform::FromUtf8(reason) +
                           u"); it is left as it is and no change to the settings is saved.";
            return;
        case FileRead::Read:
            break;
    }
    // The text ends at the first zero byte, as the handheld read it.
    const size_t end = std::min(bytes.find('\0'), bytes.size());
    // Parsing covers only the bytes before the first zero. For "ab\0cd" (size 5), find gives 2, so
    // only "ab" is parsed. With no zero byte, find returns npos and min makes end the whole size.
    std::u16string text = WidenAnsi(std::string_view(bytes).substr(0, end));
    // Blankness is taken before the text is moved into the reader. A blank file is flagged by none
    // of the checks below, even though its ReadFrom returns false.
    const bool blank = OnlySpace(text);
    const bool closed = ReadSettingsText(std::move(text), root_);
    std::u16string why;
    // The reasons are checked in order (zero byte, unclosed element, nothing known) and only the
    // first one found is reported.
    if (end < bytes.size()) {
        why = u"a zero byte at offset " + platform::FromUtf8(std::to_string(end)) +
              u" ends its text";
    } else if (!closed && !blank) {
        why = u"it ends inside an element, so what follows was not read";
    } else if (!root_.security && !root_.units && !blank) {
        why = u"it holds nothing the viewer knows";
    }
    if (why.empty()) return;
    // What was read stays; the file itself is kept before anything replaces it.
    unreadBytes_ = std::move(bytes);
    backupPending_ = true;
    loadMessage_ = u"The settings file " + path + u" was not read completely (" + why +
                   u"); it is kept as " + platform::FromUtf8(BackupPath()) +
                   u" before the settings are next saved.";
}

// Empties the root and resets all load state, including readable_, so a file that failed before is
// tried again. pending_ and unsaved_ are left as they are.
void SettingsStore::Reload() {
    root_.security.reset();
    root_.units.reset();
    readable_ = true;
    unreadBytes_.clear();
    backupPending_ = false;
    loadMessage_.clear();
    Load();
}

// Acts only when saving on destruction is enabled and there are changes not yet saved. Without the
// caller's lock, a change that does nothing reloads the file, replays pending_ and saves.
SettingsStore::~SettingsStore() {
    if (!saveOnDestruction_ || !unsaved_) return;
    if (lockedByCaller_) {
        Save();
        return;
    }
    // The changes not on disk yet, on what the file holds now.
    Apply([] { return false; });
}

// A change returns false when it cannot apply, for example when its unit has gone. Under the lock,
// the file is reloaded and every earlier pending change is replayed in order before this one, so
// the changes land on what the file holds now. The result tells whether this change applied, even
// when the save then fails.
bool SettingsStore::Apply(Change change) {
    if (lockedByCaller_) {
        if (!change()) return false;
        unsaved_ = true;
        Save();
        return true;
    }
    SettingsLock lock(filePath_);
    if (!lock.Held()) {
        // Without the lock the file cannot be read and written as one step: the change stays in
        // memory and is applied again at the next save.
        if (!change()) return false;
        // Queued changes run again on each later Apply, on a freshly reloaded root, until a save
        // succeeds.
        pending_.push_back(std::move(change));
        unsaved_ = true;
        ++saveAttempts_;
        lastSaveOk_ = false;
        saveMessage_ = u"Not saved: " + platform::FromUtf8(lock.Error()) + u".";
        return true;
    }
    Reload();
    for (const Change& earlier : pending_) earlier();
    const bool applied = change();
    if (applied) pending_.push_back(std::move(change));
    // Happens when nothing is pending and this change did not apply, as with Refresh or the
    // destructor's empty change; the file is then only reloaded and nothing is written.
    if (pending_.empty()) return false;  // nothing to write
    unsaved_ = true;
    if (Save()) pending_.clear();
    return applied;
}

void SettingsStore::Refresh() {
    if (!lockedByCaller_) Apply([] { return false; });
}

// Every call counts as an attempt and clears lastSaveOk_ first. A file that could not be read is
// never replaced, and the file is replaced only after its backup has been written.
bool SettingsStore::Save() {
    const std::u16string path = platform::FromUtf8(filePath_);
    std::string reason;
    lastSaveOk_ = false;
    ++saveAttempts_;
    if (!readable_) {
        saveMessage_ = u"Not saved: the settings file " + path +
                       u" could not be read, so it is not written over.";
        return false;
    }
    if (backupPending_) {
        if (!ReplaceFileAtomically(BackupPath(), unreadBytes_, &reason)) {
            saveMessage_ = u"Not saved: cannot keep the settings file as " +
                           platform::FromUtf8(BackupPath()) + u" (" +
                           platform::FromUtf8(reason) + u"), so it is not written over.";
            return false;
        }
        // The backup flag is cleared only after the backup succeeds, so a failed backup is tried
        // again on the next save.
        backupPending_ = false;
        unreadBytes_.clear();
        unreadBytes_.shrink_to_fit();
    }
    if (!ReplaceFileAtomically(filePath_, SettingsFileBytes(root_), &reason)) {
        saveMessage_ =
            u"Cannot write the settings file " + path + u" (" + platform::FromUtf8(reason) + u").";
        return false;
    }
    lastSaveOk_ = true;
    unsaved_ = false;
    saveMessage_.clear();
    return true;
}

// Returns nullptr when there is no Units child or the position is outside the list.
Unit* SettingsStore::UnitAt(int32_t position) const {
    return root_.units ? root_.units->At(position) : nullptr;
}

int32_t SettingsStore::UnitCount() const { return root_.units ? root_.units->Count() : 0; }

bool SettingsStore::GetUnit(int32_t position, UnitInfo& unit) const {
    const Unit* found = UnitAt(position);
    if (found == nullptr) return false;
    unit.Name = WidenAnsi(found->Name);
    unit.Addr = WidenAnsi(found->Addr);
    unit.LivePort = found->LivePort;
    unit.DataPort = found->DataPort;
    return true;
}

bool SettingsStore::GetUnitName(int32_t position, std::u16string& name) const {
    const Unit* found = UnitAt(position);
    if (found == nullptr) return false;
    name = WidenAnsi(found->Name);
    return true;
}

namespace {

// Port texts go through WideToLong, so "8080" becomes 8080 and "" becomes 0. All four presence
// flags are set, so all four fields are written.
void FillUnit(Unit& unit, std::u16string_view name, std::u16string_view addr,
              std::u16string_view livePort, std::u16string_view dataPort) {
    unit.SetName(NarrowAnsi(name));
    unit.SetAddr(NarrowAnsi(addr));
    unit.SetLivePort(WideToLong(livePort));
    unit.SetDataPort(WideToLong(dataPort));
}

}  // namespace

namespace {

// Presence flags are not compared.
bool SameUnit(const Unit& a, const Unit& b) {
    return a.Name == b.Name && a.Addr == b.Addr && a.LivePort == b.LivePort &&
           a.DataPort == b.DataPort;
}

}  // namespace

// Finds a unit the caller saw, in the list as reloaded. If another program removed unit 0 and the
// seen unit moved from position 2 to 1, the check at 2 fails and the scan finds it at 1. With
// identical units, the first one wins; -1 means the unit is gone.
int32_t SettingsStore::FindSeenUnit(int32_t position, const Unit& seen) const {
    if (const Unit* there = UnitAt(position); there != nullptr && SameUnit(*there, seen))
        return position;
    for (int32_t i = 0; i < UnitCount(); ++i) {
        if (SameUnit(*UnitAt(i), seen)) return i;
    }
    return -1;
}

// Always returns true, even when the save fails; the outcome is in saveMessage_. The Units child
// is made with its first unit.
bool SettingsStore::AddUnit(std::u16string_view name, std::u16string_view addr,
                            std::u16string_view livePort, std::u16string_view dataPort) {
    Unit made;
    FillUnit(made, name, addr, livePort, dataPort);
    Apply([this, made] {
        if (!root_.units) root_.units = std::make_unique<Units>();
        root_.units->Append(std::make_unique<Unit>(made));
        return true;
    });
    return true;
}

bool SettingsStore::ModifyUnit(int32_t position, std::u16string_view name,
                               std::u16string_view addr, std::u16string_view livePort,
                               std::u16string_view dataPort) {
    // The seen unit is copied into the change, because Reload destroys the Unit this pointer
    // refers to.
    const Unit* seen = UnitAt(position);
    if (seen == nullptr) return false;
    Unit made;
    FillUnit(made, name, addr, livePort, dataPort);
    return Apply([this, position, was = *seen, made] {
        const int32_t at = FindSeenUnit(position, was);
        if (at < 0) return false;
        *UnitAt(at) = made;
        return true;
    });
}

// The deletion targets the unit as seen, so it fails instead of removing whichever unit now sits
// at `position`.
bool SettingsStore::DeleteUnit(int32_t position) {
    const Unit* seen = UnitAt(position);
    if (seen == nullptr) return false;
    return Apply([this, position, was = *seen] {
        const int32_t at = FindSeenUnit(position, was);
        return at >= 0 && root_.units->RemoveAt(at);
    });
}

// The first unit whose widened name equals `name` exactly wins.
bool SettingsStore::FindUnitByName(std::u16string_view name, std::u16string& addr,
                                   int32_t& livePort, int32_t& dataPort) const {
    for (int32_t i = 0; i < UnitCount(); ++i) {
        const Unit* unit = UnitAt(i);
        if (WidenAnsi(unit->Name) != name) continue;
        addr = WidenAnsi(unit->Addr);
        livePort = unit->LivePort;
        dataPort = unit->DataPort;
        return true;
    }
    return false;
}

// Without a Security child, only Type and Remember are set and the other fields keep the caller's
// values. The last login is read only when Remember is present in the file.
bool SettingsStore::GetSecurity(SecurityInfo& info) const {
    const Security* security = root_.security.get();
    if (security == nullptr) {
        info.Type = NoPassword;
        info.Remember = false;
        return true;
    }
    info.User = WidenAnsi(security->User);
    info.Domain = WidenAnsi(security->Domain);
    CredentialProtector().RevealPassword(WidenAnsi(security->PIN), info.Password);
    info.Type = security->Type;
    if (security->RememberPresent) {
        info.Remember = security->Remember;
        info.LastUser = WidenAnsi(security->LastUser);
        info.LastDomain = WidenAnsi(security->LastDomain);
    } else {
        info.Remember = false;
        info.LastUser.clear();
        info.LastDomain.clear();
    }
    return true;
}

// All seven fields are marked present, so each of them is written. The password is stored only in
// its protected form.
void SettingsStore::StoreSecurity(const SecurityInfo& info) {
    if (!root_.security) root_.security = std::make_unique<Security>();
    Security& security = *root_.security;
    std::u16string protectedText;
    CredentialProtector().ProtectPassword(info.Password, protectedText);
    security.SetUser(NarrowAnsi(info.User));
    security.SetDomain(NarrowAnsi(info.Domain));
    security.SetPIN(NarrowAnsi(protectedText));
    security.SetType(info.Type);
    security.SetRemember(info.Remember);
    security.SetLastUser(NarrowAnsi(info.LastUser));
    security.SetLastDomain(NarrowAnsi(info.LastDomain));
}

// Always returns true; the save outcome is in saveMessage_.
bool SettingsStore::SetSecurity(const SecurityInfo& info) {
    Apply([this, info] {
        StoreSecurity(info);
        return true;
    });
    return true;
}

bool SettingsStore::SetRememberedLogin(bool remember, std::u16string_view lastUser,
                                       std::u16string_view lastDomain) {
    // The views are copied into owned strings because the change may be queued and run after they
    // are gone. The change reads the security as reloaded, so it keeps the file's current login
    // and protects the revealed password again.
    Apply([this, remember, user = std::u16string(lastUser), domain = std::u16string(lastDomain)] {
        SecurityInfo info;
        GetSecurity(info);
        info.Remember = remember;
        info.LastUser = user;
        info.LastDomain = domain;
        StoreSecurity(info);
        return true;
    });
    return true;
}

// Only the AdvancedPassword type passes domain, user and password; every other type passes empty
// texts.
bool SettingsStore::GetAuthenticationText(std::u16string& text) const {
    SecurityInfo info;
    GetSecurity(info);
    std::u16string_view domain;
    std::u16string_view user;
    std::u16string_view password;
    if (info.Type == AdvancedPassword) {
        domain = info.Domain;
        user = info.User;
        password = info.Password;
    }
    return CredentialProtector().MakeAuthenticationText(
        domain, user, password, kAuthenticationFiller, kAuthenticationFiller, text);
}

}  // namespace tarn::settings
