// The single-byte "ANSI" code page of the wire and the settings file: Windows-1252, converted both
// ways by one explicit table. Characters it cannot hold become "?".
#pragma once

#include <string>
#include <string_view>

namespace tarn::platform {

// Widens every byte (a zero byte included) to its UTF-16 character.
std::u16string WidenAnsi(std::string_view bytes);

// Narrows UTF-16 text to Windows-1252; characters outside the code page become '?'.
std::string NarrowAnsi(std::u16string_view text);

// Conversions for the outside world on this platform (terminal, file names, Qt).
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

}  // namespace tarn::platform
