// The entry checks shared by the dialogs and tarnview-cli: the dialogs' rules in their order,
// and the texts that would break the settings file or the next login.
#include "settings/entry_checks.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace tarn::settings {
namespace {

// Each case gives CheckUnitEntry a name, address, live port and data port, and the field and
// message it must report; a case that passes expects EntryField::None and an empty message, so
// message and field are compared on every case.
TEST(EntryChecks, UnitEntries) {
    struct Case {
        std::u16string_view name, addr, live, data;
        EntryField field;
        std::u16string_view message;
    };
    // Built with an explicit length of 3 so the view keeps the embedded NUL; a literal alone would
    // end at it.
    const std::u16string_view zero(u"a\0b", 3);
    // The cases also pin the order of the rules: {"", "x", "65536", "5000"} reports Name although
    // the live port 65536 is also bad, and {"L", "x", "65536", "x"} reports LivePort before the
    // bad data port; 65535 passes as a data port while 65536 and 99999999 fail.
    const Case cases[] = {
        {u"Lobby", u"10.0.0.7", u"5001", u"5000", EntryField::None, u""},
        {u"Lobby", u"", u"", u"65535", EntryField::None, u""},
        {u"", u"x", u"65536", u"5000", EntryField::Name, u"Enter a unit name"},
        {u"L", u"x", u"65536", u"x", EntryField::LivePort, u"Invalid Live Port"},
        {u"L", u"x", u"50a1", u"5000", EntryField::LivePort, u"Invalid Live Port"},
        {u"L", u"x", u"5001", u"-1", EntryField::DataPort, u"Invalid Data Port"},
        {u"L", u"x", u"00000000005001", u"99999999", EntryField::DataPort, u"Invalid Data Port"},
        {u"a<b", u"x", u"1", u"2", EntryField::Name, u"A unit name cannot contain \"<\""},
        {zero, u"x", u"1", u"2", EntryField::Name, u"A unit name cannot contain \"<\""},
        {u"L", u"<x", u"1", u"2", EntryField::Address, u"An address cannot contain \"<\""},
        // What the file would give back changed: "?" for characters outside Windows-1252, a
        // trimmed text, a line of the units list split by a tab.
        {u"Caf\u00e9 \u20ac", u"x", u"1", u"2", EntryField::None, u""},
        {u"Gate\tNorth", u"x", u"1", u"2", EntryField::Name,
         u"A unit name cannot contain a tab, a line break or another control character"},
        {u"L", u"10.0.0.7\r\n", u"1", u"2", EntryField::Address,
         u"An address cannot contain a tab, a line break or another control character"},
        {u" Lobby", u"x", u"1", u"2", EntryField::Name,
         u"A unit name cannot begin or end with a space"},
        {u"Lobby\u00a0", u"x", u"1", u"2", EntryField::Name,
         u"A unit name cannot begin or end with a space"},
        {u"L", u"host ", u"1", u"2", EntryField::Address,
         u"An address cannot begin or end with a space"},
        {u"\u0141\u00f3d\u017a", u"x", u"1", u"2", EntryField::Name,
         u"The unit name has characters that cannot be stored"},
        {u"L", u"\u4e2d.example", u"1", u"2", EntryField::Address,
         u"The address has characters that cannot be stored"},
    };
    // Only a failed check is required to carry the "Error" caption; the caption of a passing check
    // is not looked at.
    for (const auto& c : cases) {
        const EntryCheck check = CheckUnitEntry(c.name, c.addr, c.live, c.data);
        // The expected message, turned to UTF-8, is streamed so a failure shows which case it was.
        EXPECT_EQ(check.field, c.field) << platform::ToUtf8(c.message);
        EXPECT_EQ(check.message, c.message);
        if (!check.Ok()) {
            EXPECT_EQ(check.caption, u"Error");
        }
    }
}

// The first argument is the security type; under type 0 nothing is checked, type 1 checks the PIN,
// and type 2 checks user, domain and password and how they pair.
TEST(EntryChecks, SecurityEntries) {
    struct Case {
        int type;
        std::u16string user, domain, password;
        EntryField field;
    };
    // The boundaries traced here: a 9-digit PIN passes and 10 digits fail on Pin; a 99-character
    // password passes and 100 fail on Password; under type 2 an all-empty login passes, as does a
    // user with a password but no domain.
    const Case cases[] = {
        {0, u"", u"", u"", EntryField::None},
        {1, u"", u"", u"", EntryField::None},
        {1, u"", u"", u"123456789", EntryField::None},
        {1, u"", u"", u"1234567890", EntryField::Pin},  // too long comes before not numeric
        {1, u"", u"", u"12a4", EntryField::Pin},
        {2, u"ann", u"home", std::u16string(99, u'p'), EntryField::None},
        {2, u"ann", u"home", std::u16string(100, u'p'), EntryField::Password},
        {2, u"a<n", u"home", u"p", EntryField::User},
        {2, u"ann", u"<home", u"p", EntryField::Domain},
        {2, u"ann", u"home", std::u16string(u"p\0q", 3), EntryField::Password},
        {2, u"\u0141ukasz", u"home", u"p", EntryField::User},     // outside Windows-1252
        {2, u"ann", u"home", u"\u20ac\u00e9<>", EntryField::None},  // inside it; "<" is fine here
        {2, u"ann", u"home", u"\u4e2d", EntryField::Password},
        {2, u"ann ", u"home", u"p", EntryField::User},       // read back trimmed
        {2, u"ann", u"ho\tme", u"p", EntryField::Domain},
        {2, u"ann", u"home", u" p\t", EntryField::None},      // the password is stored protected
        // A login that can never authenticate: what is missing is named.
        {2, u"", u"", u"", EntryField::None},  // no login at all, as with no password
        {2, u"ann", u"", u"p", EntryField::None},
        {2, u"ann", u"", u"", EntryField::Password},
        {2, u"ann", u"home", u"", EntryField::Password},
        {2, u"", u"", u"p", EntryField::User},
        {2, u"", u"home", u"p", EntryField::User},
        {2, u"", u"home", u"", EntryField::User},
    };
    // Only the field is compared per case; the messages are pinned by the asserts after the loop.
    for (const auto& c : cases) {
        const EntryCheck check = CheckSecurityEntry(c.type, c.user, c.domain, c.password);
        EXPECT_EQ(check.field, c.field) << c.type << " " << platform::ToUtf8(c.password);
        if (!check.Ok()) {
            // Security failures use a caption different from the unit checks' "Error".
            EXPECT_EQ(check.caption, u"Password error");
        }
    }
    // Each message is asserted through one representative input; the same message is expected for
    // every case that fails on that field for that reason.
    EXPECT_EQ(CheckSecurityEntry(1, u"", u"", u"1234567890").message,
              u"Passwords is limited to 9 characters");
    EXPECT_EQ(CheckSecurityEntry(1, u"", u"", u"12a").message, u"Passwords must be numeric");
    // Of the three pairing messages, this one is chosen when a user is given without a password,
    // with or without a domain.
    EXPECT_EQ(CheckSecurityEntry(2, u"ann", u"home", u"").message, u"A username needs a password");
    EXPECT_EQ(CheckSecurityEntry(2, u"", u"", u"p").message, u"A password needs a username");
    // A domain with neither user nor password is named as the domain's lack, not as a missing
    // username.
    EXPECT_EQ(CheckSecurityEntry(2, u"", u"home", u"").message,
              u"A domain needs a username and a password");
}

}  // namespace
}  // namespace tarn::settings
