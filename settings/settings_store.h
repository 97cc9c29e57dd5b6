// SettingsStore: the viewer's one owner of the settings file (its units and its security
// setting). It loads the file when made, writes the whole file again after every change and once
// more when destroyed, and gives the user interface UTF-16 records. The file is replaced
// atomically, so a crash in the middle of a save never loses the units; a file that exists but
// cannot be read is never written over, and one that was not read completely is kept as
// NAME.bak before the first save replaces it.
//
// Other programs (tarnview-cli) change the same file while the viewer runs. So each change is a
// read-change-write under the settings lock (SettingsLock): the file is read again, the one
// change is applied to what it holds now, and that is written; the store then holds what the
// file holds. A change whose save failed is kept and applied again at the next save.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/element_model.h"

namespace tarn::settings {

// The settings file of the device; platform::ResolvePath gives its place on this machine.
inline constexpr std::u16string_view SettingsFilePath = u"\\Windows\\Tarncfg.xml";

enum PasswordType : int32_t { NoPassword = 0, SimplePassword = 1, AdvancedPassword = 2 };

struct UnitInfo {
    std::u16string Name;
    std::u16string Addr;
    int32_t LivePort = 0;
    int32_t DataPort = 0;
};

struct SecurityInfo {
    int32_t Type = NoPassword;
    std::u16string User;
    std::u16string Domain;
    std::u16string Password;  // in plain, in memory only
    bool Remember = false;
    std::u16string LastUser;
    std::u16string LastDomain;
};

class SettingsStore {
public:
    // Loads the settings file of this machine (SettingsFilePath resolved).
    SettingsStore();
    // Loads the settings file at `filePath`.
    explicit SettingsStore(std::string filePath);
    // Saves the file when a change is not yet on disk (an earlier save failed), unless
    // SetSaveOnDestruction(false); a store that changed nothing leaves the file alone, so a
    // viewer left running never undoes what another program changed meanwhile.
    virtual ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int32_t UnitCount() const;
    bool GetUnit(int32_t position, UnitInfo& unit) const;
    bool GetUnitName(int32_t position, std::u16string& name) const;
    // Port texts are converted as WideToLong does (0 without digits). Saves; true.
    bool AddUnit(std::u16string_view name, std::u16string_view addr,
                 std::u16string_view livePort, std::u16string_view dataPort);
    // The unit at `position` as this store last read it is changed or deleted where the file
    // now holds it (at the same position, else the first unit equal to it); false when the
    // position is outside, or when the file no longer holds that unit (nothing is written).
    bool ModifyUnit(int32_t position, std::u16string_view name, std::u16string_view addr,
                    std::u16string_view livePort, std::u16string_view dataPort);
    bool DeleteUnit(int32_t position);
    // The first unit whose name equals `name` exactly.
    bool FindUnitByName(std::u16string_view name, std::u16string& addr, int32_t& livePort,
                        int32_t& dataPort) const;

    // Always true. Without a Security element only Type (0) and Remember (false) are set.
    bool GetSecurity(SecurityInfo& info) const;
    // Stores all seven fields (the password protected) and saves; true.
    bool SetSecurity(const SecurityInfo& info);
    // The login's "remember": Remember, LastUser and LastDomain set on the security settings the
    // file holds now, which are stored as SetSecurity stores them; true.
    bool SetRememberedLogin(bool remember, std::u16string_view lastUser,
                            std::u16string_view lastDomain);
    // The authentication text of the live requests, from the advanced password setting (empty
    // domain, user and password for the other types).
    bool GetAuthenticationText(std::u16string& text) const;

    // Writes the file now; false when it could not be written (the old file is then whole) or
    // must not be (it could not be read), with SaveMessage() saying why.
    bool Save();
    // Whether the last save, by any operation, reached the file.
    bool LastSaveSucceeded() const { return lastSaveOk_; }
    // Saves tried so far (a caller compares before and after a dialog to know whether one ran).
    uint32_t SaveAttempts() const { return saveAttempts_; }

    // Reads the file again (with any change not yet on disk applied on top, and saved), so that
    // a list shown now shows what the file holds. Nothing when the caller holds the lock.
    void Refresh();

    // tarnview-cli holds the settings lock around the whole life of its store: changes then
    // apply to the tree as loaded, without reading the file again (the lock is not taken twice).
    void SetLockedByCaller(bool locked) { lockedByCaller_ = locked; }
    // Empty after a successful save; otherwise one line naming the file and the reason.
    const std::u16string& SaveMessage() const { return saveMessage_; }

    // False when the file exists but could not be read: every save is then refused.
    bool Readable() const { return readable_; }
    // Empty when the file was read cleanly or did not exist; otherwise one line naming the file,
    // the reason and what happens to it (saves refused, or its bytes kept as NAME.bak).
    const std::u16string& LoadMessage() const { return loadMessage_; }
    // Where a file that was not read completely is kept before it is replaced.
    std::string BackupPath() const { return filePath_ + ".bak"; }
    // Read-only users (a listing) keep the file untouched at destruction.
    void SetSaveOnDestruction(bool save) { saveOnDestruction_ = save; }
    const std::string& FilePath() const { return filePath_; }
    const ClientData& Root() const { return root_; }

private:
    // One change to root_; false when it does not apply (nothing to write for it).
    using Change = std::function<bool()>;

    Unit* UnitAt(int32_t position) const;
    void Load();
    void Reload();
    // The read-change-write of one change (see the file's comment); the change's result.
    bool Apply(Change change);
    void StoreSecurity(const SecurityInfo& info);
    // The unit the file holds now that equals `seen`: at `position` when it is there, else the
    // first equal one; -1 when none.
    int32_t FindSeenUnit(int32_t position, const Unit& seen) const;

    std::string filePath_;
    ClientData root_;
    bool saveOnDestruction_ = true;
    bool lastSaveOk_ = true;
    uint32_t saveAttempts_ = 0;
    bool lockedByCaller_ = false;
    bool unsaved_ = false;          // a change that is not on disk yet
    std::vector<Change> pending_;   // the changes not on disk yet, applied again at each save
    bool readable_ = true;
    std::string unreadBytes_;       // the bytes of a file not read completely, until kept
    bool backupPending_ = false;
    std::u16string loadMessage_;
    std::u16string saveMessage_;
};

// Reads settings text into `root` as loading does: from the very start of the text, so the
// root's own start tag is skipped whatever its name, up to the first ClientData end tag. False
// when the text ended first; what was read stays in `root`.
bool ReadSettingsText(std::u16string text, ClientData& root);

// The bytes of the settings file for `root`: single-byte ANSI, one tag or element a line, each
// line ended by CR LF.
std::string SettingsFileBytes(const ClientData& root);

}  // namespace tarn::settings
