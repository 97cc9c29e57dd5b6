// The settings file held in memory: ClientData (the root) with an optional Security and an
// optional Units child, and Units holding Unit elements. Every scalar child element of the file
// is a field with a presence flag; only present fields are written back, so an element the file
// never had stays out of it. Texts are single-byte ANSI, as in the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/xml_doc.h"

namespace tarn::settings {

// The wide-character "to long" conversion of the settings: leading white space, an optional
// sign, decimal digits up to the first other character; 0 when there are none. Values beyond
// 32 bits saturate.
int32_t WideToLong(std::u16string_view text);

// Each ReadFrom is called right after the reader handed out the element's own start tag and
// reads up to and including the end tag named `ownName`; false when the text ends first (what
// was read stays). Unknown elements and attributes are skipped; the children of an unknown
// element are read as if they were this element's own. WriteTo appends the element, one tag or
// scalar element a line, and returns true.

class Security {
public:
    virtual ~Security() = default;
    bool ReadFrom(net::XmlDoc& doc, std::u16string_view ownName);
    bool WriteTo(net::XmlDoc& doc, std::string_view ownName) const;

    void SetType(int32_t value) { Type = value; TypePresent = true; }
    void SetUser(std::string_view text) { User = text; UserPresent = true; }
    void SetDomain(std::string_view text) { Domain = text; DomainPresent = true; }
    void SetPIN(std::string_view text) { PIN = text; PINPresent = true; }
    void SetRemember(bool value) { Remember = value; RememberPresent = true; }
    void SetLastUser(std::string_view text) { LastUser = text; LastUserPresent = true; }
    void SetLastDomain(std::string_view text) { LastDomain = text; LastDomainPresent = true; }

    int32_t Type = 0;  // 0 no password, 1 PIN, 2 user, domain and password
    bool TypePresent = false;
    std::string User;
    bool UserPresent = false;
    std::string Domain;
    bool DomainPresent = false;
    std::string PIN;  // the protected text of the PIN or password
    bool PINPresent = false;
    bool Remember = false;
    bool RememberPresent = false;
    std::string LastUser;
    bool LastUserPresent = false;
    std::string LastDomain;
    bool LastDomainPresent = false;
};

class Unit {
public:
    virtual ~Unit() = default;
    bool ReadFrom(net::XmlDoc& doc, std::u16string_view ownName);
    bool WriteTo(net::XmlDoc& doc, std::string_view ownName) const;

    void SetName(std::string_view text) { Name = text; NamePresent = true; }
    void SetAddr(std::string_view text) { Addr = text; AddrPresent = true; }
    void SetLivePort(int32_t value) { LivePort = value; LivePortPresent = true; }
    void SetDataPort(int32_t value) { DataPort = value; DataPortPresent = true; }

    std::string Name;
    bool NamePresent = false;
    std::string Addr;
    bool AddrPresent = false;
    int32_t LivePort = 0;
    bool LivePortPresent = false;
    int32_t DataPort = 0;
    bool DataPortPresent = false;
};

class Units {
public:
    virtual ~Units() = default;
    bool ReadFrom(net::XmlDoc& doc, std::u16string_view ownName);
    bool WriteTo(net::XmlDoc& doc, std::string_view ownName) const;

    // The unit at `position`, or nullptr outside 0 to Count() - 1.
    Unit* At(int32_t position) const;
    // Removes and destroys the unit at `position`; false outside the list.
    bool RemoveAt(int32_t position);
    void Append(std::unique_ptr<Unit> unit);
    int32_t Count() const { return static_cast<int32_t>(list_.size()); }

private:
    std::vector<std::unique_ptr<Unit>> list_;
};

class ClientData {
public:
    virtual ~ClientData() = default;
    bool ReadFrom(net::XmlDoc& doc, std::u16string_view ownName);
    bool WriteTo(net::XmlDoc& doc, std::string_view ownName) const;

    std::unique_ptr<Security> security;  // the Security child, when there is one
    std::unique_ptr<Units> units;        // the Units child, when there is one
};

}  // namespace tarn::settings
