// Where the handheld's fixed file paths live on this platform. "\Windows\Tarncfg.xml" stays the
// viewer's constant; ResolvePath maps it to $TARNVIEW_CONFIG when set, else
// $XDG_CONFIG_HOME/tarnview/Tarncfg.xml (XDG_CONFIG_HOME defaults to ~/.config).
#pragma once

#include <string>
#include <string_view>

namespace tarn::platform {

// A device path ("\Windows\Name") as a file-system path of this machine. Any other text is
// taken as a path of this machine already.
std::string ResolvePath(std::u16string_view devicePath);

}  // namespace tarn::platform
