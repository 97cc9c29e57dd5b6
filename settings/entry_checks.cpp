// Entry checks shared by the dialogs and the command-line client.
#include "settings/entry_checks.h"

#include <cstdint>

#include "net/xml_doc.h"
#include "platform/codepage.h"

namespace tarn::settings {
namespace {

EntryCheck Refuse(EntryField field, std::u16string_view message, std::u16string_view caption) {
    return EntryCheck{field, std::u16string(message), std::u16string(caption)};
}

bool Has(std::u16string_view text, char16_t c) { return text.find(c) != std::u16string_view::npos; }

// A "<" would start a tag when the file is read again; a zero byte ends the file's text there.
bool BreaksFile(std::u16string_view text) { return Has(text, u'<') || Has(text, u'\0'); }

bool FitsCodePage(std::u16string_view text) {
    return platform::WidenAnsi(platform::NarrowAnsi(text)) == text;
}

// A tab or a line break would split the line of `tarnview-cli units list`, and the reader trims
// them at the ends; none of them belongs in a name.
bool HasControl(std::u16string_view text) {
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// The reader trims white space at both ends of a value: the text would come back changed, and
// a unit would no longer be found by the name that was typed.
bool SpaceAtEnds(std::u16string_view text) {
    return !text.empty() && (net::IsXmlSpace(text.front()) || net::IsXmlSpace(text.back()));
}

// The refusals of a text field that must come back from the file as it was typed. `what` is
// the field as a message names it ("unit name"), `article` its article ("A" or "An").
std::u16string RoundTripProblem(std::u16string_view text, std::u16string_view article,
                                std::u16string_view what) {
    const std::u16string field = std::u16string(article) + u" " + std::u16string(what);
    if (HasControl(text)) {
        return field + u" cannot contain a tab, a line break or another control character";
    }
    if (SpaceAtEnds(text)) return field + u" cannot begin or end with a space";
    if (!FitsCodePage(text)) {
        return u"The " + std::u16string(what) + u" has characters that cannot be stored";
    }
    return {};
}

constexpr std::u16string_view kError = u"Error";
constexpr std::u16string_view kPasswordError = u"Password error";

}  // namespace

bool IsValidPortText(std::u16string_view text) {
    uint32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
        if (value > 65535) return false;
    }
    return true;
}

EntryCheck CheckUnitEntry(std::u16string_view name, std::u16string_view addr,
                          std::u16string_view livePort, std::u16string_view dataPort) {
    if (name.empty()) return Refuse(EntryField::Name, u"Enter a unit name", kError);
    if (!IsValidPortText(livePort)) {
        return Refuse(EntryField::LivePort, u"Invalid Live Port", kError);
    }
    if (!IsValidPortText(dataPort)) {
        return Refuse(EntryField::DataPort, u"Invalid Data Port", kError);
    }
    if (BreaksFile(name)) {
        return Refuse(EntryField::Name, u"A unit name cannot contain \"<\"", kError);
    }
    if (BreaksFile(addr)) {
        return Refuse(EntryField::Address, u"An address cannot contain \"<\"", kError);
    }
    if (auto problem = RoundTripProblem(name, u"A", u"unit name"); !problem.empty()) {
        return Refuse(EntryField::Name, problem, kError);
    }
    if (auto problem = RoundTripProblem(addr, u"An", u"address"); !problem.empty()) {
        return Refuse(EntryField::Address, problem, kError);
    }
    return {};
}

EntryCheck CheckSecurityEntry(int type, std::u16string_view user, std::u16string_view domain,
                              std::u16string_view password) {
    if (type == 1) {
        if (password.size() > kMaxPinLength) {
            return Refuse(EntryField::Pin, u"Passwords is limited to 9 characters", kPasswordError);
        }
        for (char16_t c : password) {
            if (c < u'0' || c > u'9') {
                return Refuse(EntryField::Pin, u"Passwords must be numeric", kPasswordError);
            }
        }
        return {};
    }
    if (type == 2) {
        // No authentication text can be made from a part of the login: every live request would
        // go without it and the unit would drop the connection with no word why.
        if (!user.empty() && password.empty()) {
            return Refuse(EntryField::Password, u"A username needs a password", kPasswordError);
        }
        if (user.empty() && !password.empty()) {
            return Refuse(EntryField::User, u"A password needs a username", kPasswordError);
        }
        if (!domain.empty() && user.empty()) {
            return Refuse(EntryField::User, u"A domain needs a username and a password",
                          kPasswordError);
        }
        if (BreaksFile(user)) {
            return Refuse(EntryField::User, u"A username cannot contain \"<\"", kPasswordError);
        }
        if (BreaksFile(domain)) {
            return Refuse(EntryField::Domain, u"A domain cannot contain \"<\"", kPasswordError);
        }
        if (password.size() > kMaxPasswordLength) {
            return Refuse(EntryField::Password, u"Passwords are limited to 99 characters",
                          kPasswordError);
        }
        if (Has(password, u'\0')) {
            return Refuse(EntryField::Password, u"Passwords cannot contain a zero character",
                          kPasswordError);
        }
        if (auto problem = RoundTripProblem(user, u"A", u"username"); !problem.empty()) {
            return Refuse(EntryField::User, problem, kPasswordError);
        }
        if (auto problem = RoundTripProblem(domain, u"A", u"domain"); !problem.empty()) {
            return Refuse(EntryField::Domain, problem, kPasswordError);
        }
        if (!FitsCodePage(password)) {
            return Refuse(EntryField::Password,
                          u"The password has characters that cannot be stored", kPasswordError);
        }
    }
    return {};
}

}  // namespace tarn::settings
