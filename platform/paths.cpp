// Device paths mapped to files of this machine.
#include "platform/paths.h"

#include <cstdlib>

#include "platform/codepage.h"

namespace tarn::platform {

std::string ResolvePath(std::u16string_view devicePath) {
    constexpr std::u16string_view kWindowsDir = u"\\Windows\\";
    // Text that does not start with "\Windows\", shorter text included, comes back as UTF-8
    // unchanged.
    if (devicePath.substr(0, kWindowsDir.size()) != kWindowsDir)
        return ToUtf8(devicePath);
    const std::string name = ToUtf8(devicePath.substr(kWindowsDir.size()));
    // Only the config file can be redirected, by a non-empty TARNVIEW_CONFIG.
    if (name == "Tarncfg.xml") {
        if (const char* cfg = std::getenv("TARNVIEW_CONFIG"); cfg != nullptr && *cfg != '\0') {
            return cfg;
        }
    }
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored; with HOME=/home/u, "\Windows\Tarncfg.xml" becomes
    // /home/u/.config/tarnview/Tarncfg.xml.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::string(home) + "/.config";
    } else {
        base = ".";
    }
    return base + "/tarnview/" + name;
}

}  // namespace tarn::platform
