// SettingsStore: loading, the operations on units and security, and the atomic save.
#include "settings/settings_store.h"

#include "net/xml_doc.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "settings/atomic_file.h"
#include "settings/credential_protector.h"

namespace tarn::settings {

using platform::NarrowAnsi;
using platform::WidenAnsi;

bool ReadSettingsText(std::u16string text, ClientData& root) {
    net::XmlDoc doc(std::move(text));
    doc.BeginRead();
    return root.ReadFrom(doc, u"ClientData");
}

std::string SettingsFileBytes(const ClientData& root) {
    net::XmlDoc doc;
    root.WriteTo(doc, "ClientData");
    return NarrowAnsi(doc.Text);
}

SettingsStore::SettingsStore() : SettingsStore(platform::ResolvePath(SettingsFilePath)) {}

SettingsStore::SettingsStore(std::string filePath) : filePath_(std::move(filePath)) {
    // A missing or unreadable file gives empty settings; a broken one keeps what was read.
    net::XmlDoc doc;
    if (doc.LoadFile(filePath_)) ReadSettingsText(std::move(doc.Text), root_);
}

SettingsStore::~SettingsStore() {
    if (saveOnDestruction_) Save();
}

bool SettingsStore::Save() {
    lastSaveOk_ = ReplaceFileAtomically(filePath_, SettingsFileBytes(root_));
    return lastSaveOk_;
}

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

void FillUnit(Unit& unit, std::u16string_view name, std::u16string_view addr,
              std::u16string_view livePort, std::u16string_view dataPort) {
    unit.SetName(NarrowAnsi(name));
    unit.SetAddr(NarrowAnsi(addr));
    unit.SetLivePort(WideToLong(livePort));
    unit.SetDataPort(WideToLong(dataPort));
}

}  // namespace

bool SettingsStore::AddUnit(std::u16string_view name, std::u16string_view addr,
                            std::u16string_view livePort, std::u16string_view dataPort) {
    auto unit = std::make_unique<Unit>();
    FillUnit(*unit, name, addr, livePort, dataPort);
    if (!root_.units) root_.units = std::make_unique<Units>();
    root_.units->Append(std::move(unit));
    Save();
    return true;
}

bool SettingsStore::ModifyUnit(int32_t position, std::u16string_view name,
                               std::u16string_view addr, std::u16string_view livePort,
                               std::u16string_view dataPort) {
    Unit* unit = UnitAt(position);
    if (unit == nullptr) return false;
    FillUnit(*unit, name, addr, livePort, dataPort);
    Save();
    return true;
}

bool SettingsStore::DeleteUnit(int32_t position) {
    if (!root_.units || !root_.units->RemoveAt(position)) return false;
    Save();
    return true;
}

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

bool SettingsStore::SetSecurity(const SecurityInfo& info) {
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
    Save();
    return true;
}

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
