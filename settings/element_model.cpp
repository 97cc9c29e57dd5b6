// The settings elements: one reading loop shared by the four classes, and their writers.
#include "settings/element_model.h"

#include <algorithm>
#include <limits>

#include "platform/codepage.h"

namespace tarn::settings {
namespace {

// Values longer than this read as 0.
constexpr size_t kMaxIntegerText = 31;

// One item handed out by the reader.
struct Item {
    // Tag or element name as the reader gives it; an end tag's name may start with "/".
    std::u16string name;
    std::u16string value;
    // Marks an end tag, which ReadLoop compares with ownName.
    bool isEndTag = false;
    // Attribute items are passed over by ReadLoop.
    bool isAttribute = false;
};

// Reads items until the end tag `ownName`. `child(item)` is given every start tag and returns
// false to stop reading with failure.
template <class Child>
bool ReadLoop(net::XmlDoc& doc, std::u16string_view ownName, Child&& child) {
    // One Item is reused for every read, and ReadNext overwrites its fields each time.
    Item item;
    while (doc.ReadNext(item.name, item.value, item.isEndTag, item.isAttribute)) {
        if (item.isEndTag) {
            // Leading slashes are stripped, so "/Unit" and "Unit" both match ownName "Unit".
            std::u16string_view bare = item.name;
            while (!bare.empty() && bare.front() == u'/') bare.remove_prefix(1);
            if (bare == ownName) return true;
            // End tags of other elements, such as the leaf values read through `child`, are passed
            // over.
            continue;
        }
        if (item.isAttribute) continue;
        if (!child(item)) return false;
    }
    // The document ended before this element's own end tag, so the read counts as failed.
    return false;
}

int32_t IntegerValue(const std::u16string& value) {
    // Values longer than 31 characters read as 0 instead of being parsed.
    return value.size() > kMaxIntegerText ? 0 : WideToLong(value);
}

std::string TextValue(const std::u16string& value) { return platform::NarrowAnsi(value); }

}  // namespace

// Skips leading XML whitespace, reads an optional sign, then digits, and saturates instead of
// overflowing.
int32_t WideToLong(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && net::IsXmlSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // The running value is clamped at 2147483648, so it never overflows int64. For example,
        // "99999999999" stops at 2147483648.
        value = std::min<int64_t>(value * 10 + (text[i++] - u'0'), kLimit);
    }
    // A negated clamp gives -2147483648, the smallest int32. For example, "-99999999999" gives
    // -2147483648.
    if (negative) return static_cast<int32_t>(-value);
    // A positive value is capped at 2147483647, so "99999999999" gives 2147483647.
    return static_cast<int32_t>(std::min<int64_t>(value, kLimit - 1));
}

bool Security::ReadFrom(net::XmlDoc& doc, std::u16string_view ownName) {
    // Unknown names are ignored and the callback always returns true, so only a missing end tag
    // makes the read fail.
    return ReadLoop(doc, ownName, [this](const Item& item) {
        if (item.name == u"Type") {
            SetType(IntegerValue(item.value));
        } else if (item.name == u"User") {
            SetUser(TextValue(item.value));
        } else if (item.name == u"Domain") {
            SetDomain(TextValue(item.value));
        } else if (item.name == u"PIN") {
            SetPIN(TextValue(item.value));
        } else if (item.name == u"Remember") {
            SetRemember(IntegerValue(item.value) != 0);
        } else if (item.name == u"LastUser") {
            SetLastUser(TextValue(item.value));
        } else if (item.name == u"LastDomain") {
            SetLastDomain(TextValue(item.value));
        }
        return true;
    });
}

bool Security::WriteTo(net::XmlDoc& doc, std::string_view ownName) const {
    doc.WriteOpenTag(ownName, 0, true);
    // Only fields marked present are written, always in this fixed order.
    if (TypePresent) doc.WriteElementInt("Type", Type, 0, true);
    if (UserPresent) doc.WriteElement("User", User, 0, true);
    if (DomainPresent) doc.WriteElement("Domain", Domain, 0, true);
    if (PINPresent) doc.WriteElement("PIN", PIN, 0, true);
    // Remember is written as 1 or 0, and any nonzero value reads back as true.
    if (RememberPresent) doc.WriteElementInt("Remember", Remember ? 1 : 0, 0, true);
    if (LastUserPresent) doc.WriteElement("LastUser", LastUser, 0, true);
    if (LastDomainPresent) doc.WriteElement("LastDomain", LastDomain, 0, true);
    doc.WriteCloseTag(ownName, 0, true);
    return true;
}

bool Unit::ReadFrom(net::XmlDoc& doc, std::u16string_view ownName) {
    return ReadLoop(doc, ownName, [this](const Item& item) {
        if (item.name == u"Name") {
            SetName(TextValue(item.value));
        } else if (item.name == u"Addr") {
            SetAddr(TextValue(item.value));
        } else if (item.name == u"LivePort") {
            SetLivePort(IntegerValue(item.value));
        } else if (item.name == u"DataPort") {
            SetDataPort(IntegerValue(item.value));
        }
        return true;
    });
}

bool Unit::WriteTo(net::XmlDoc& doc, std::string_view ownName) const {
    doc.WriteOpenTag(ownName, 0, true);
    if (NamePresent) doc.WriteElement("Name", Name, 0, true);
    if (AddrPresent) doc.WriteElement("Addr", Addr, 0, true);
    if (LivePortPresent) doc.WriteElementInt("LivePort", LivePort, 0, true);
    if (DataPortPresent) doc.WriteElementInt("DataPort", DataPort, 0, true);
    doc.WriteCloseTag(ownName, 0, true);
    return true;
}

Unit* Units::At(int32_t position) const {
    // An out-of-range position gives null instead of failing.
    if (position < 0 || position >= Count()) return nullptr;
    return list_[static_cast<size_t>(position)].get();
}

bool Units::RemoveAt(int32_t position) {
    if (position < 0 || position >= Count()) return false;
    // list_ owns the units, so erasing destroys this one and any pointer that At returned for it
    // is no longer valid.
    list_.erase(list_.begin() + position);
    return true;
}

void Units::Append(std::unique_ptr<Unit> unit) {
    // A null unit is ignored, so list_ never holds an empty entry.
    if (unit) list_.push_back(std::move(unit));
}

bool Units::ReadFrom(net::XmlDoc& doc, std::u16string_view ownName) {
    return ReadLoop(doc, ownName, [this, &doc](const Item& item) {
        // Other start tags are skipped, but their contents are still read through this same loop.
        if (item.name != u"Unit") return true;
        auto unit = std::make_unique<Unit>();
        // The unit reads up to its own "Unit" end tag. On failure the whole list read stops, and
        // the partly read unit is destroyed with `unit`.
        if (!unit->ReadFrom(doc, u"Unit")) return false;  // an unclosed unit is dropped
        Append(std::move(unit));
        return true;
    });
}

bool Units::WriteTo(net::XmlDoc& doc, std::string_view ownName) const {
    doc.WriteOpenTag(ownName, 0, true);
    // Each unit is written under "Unit", the name that ReadFrom looks for.
    for (const auto& unit : list_) unit->WriteTo(doc, "Unit");
    doc.WriteCloseTag(ownName, 0, true);
    return true;
}

bool ClientData::ReadFrom(net::XmlDoc& doc, std::u16string_view ownName) {
    return ReadLoop(doc, ownName, [this, &doc](const Item& item) {
        // A child is attached before it is read, so what an unclosed child read stays.
        if (item.name == u"Security") {
            // A second Security element replaces the first one, which is destroyed.
            security = std::make_unique<Security>();
            return security->ReadFrom(doc, u"Security");
        }
        if (item.name == u"Units") {
            units = std::make_unique<Units>();
            return units->ReadFrom(doc, u"Units");
        }
        return true;
    });
}

bool ClientData::WriteTo(net::XmlDoc& doc, std::string_view ownName) const {
    doc.WriteOpenTag(ownName, 0, true);
    // A missing child is left out of the output, so reading it back leaves that pointer null.
    if (security) security->WriteTo(doc, "Security");
    if (units) units->WriteTo(doc, "Units");
    doc.WriteCloseTag(ownName, 0, true);
    return true;
}

}  // namespace tarn::settings
