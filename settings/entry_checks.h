// The checks that the unit dialogs, the security dialog and tarnview-cli share before they store
// an entry: the dialogs' own rules (unit name, port texts, PIN), and the texts that would corrupt
// the settings file or lock the user out (a "<" in a stored text, a zero character, a password
// too long to be revealed, a credential the ANSI code page cannot hold), and the texts the file
// would give back changed (control characters, white space at either end, characters outside
// the code page, which would be stored as "?").
#pragma once

#include <string>
#include <string_view>

namespace tarn::settings {

// The entry field a check refused, so that a dialog can put the focus there.
enum class EntryField { None, Name, Address, LivePort, DataPort, Pin, User, Domain, Password };

struct EntryCheck {
    EntryField field = EntryField::None;  // None: the entry may be stored
    std::u16string message;               // the message box text
    std::u16string caption;               // the message box caption

    bool Ok() const { return field == EntryField::None; }
};

// The longest password that RevealPassword can read back (two-digit length prefix).
inline constexpr size_t kMaxPasswordLength = 99;
// The longest PIN the security dialog accepts.
inline constexpr size_t kMaxPinLength = 9;

// Empty, or decimal digits only whose value never exceeds 65535.
bool IsValidPortText(std::u16string_view text);

// Add and edit unit: name not empty, live port, data port (the dialogs' order), then no "<" or
// zero character in name or address, then name and address as they would come back from the
// file: no control character, no white space at either end, only characters of the ANSI code
// page. Caption "Error".
EntryCheck CheckUnitEntry(std::u16string_view name, std::u16string_view addr,
                          std::u16string_view livePort, std::u16string_view dataPort);

// Security setting about to be stored: for type 1 the PIN rules (at most 9 characters, digits
// only); for type 2 a whole login or none (a username with a password; a domain only with both),
// no "<" or zero character in user and domain, a password of at most 99
// characters without a zero character, user and domain without control characters or white
// space at either end, and user, domain and password within the ANSI code page (else the stored
// text differs from what is typed at login). Caption "Password error".
EntryCheck CheckSecurityEntry(int type, std::u16string_view user, std::u16string_view domain,
                              std::u16string_view password);

}  // namespace tarn::settings
