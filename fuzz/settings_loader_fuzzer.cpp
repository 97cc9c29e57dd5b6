// Any bytes as the settings file. Loading never crashes or reads out of bounds, the tree it
// keeps writes a file that loads back to the same bytes, and the store's read operations work
// on whatever was loaded.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "settings/settings_store.h"

using namespace tarn::settings;

namespace {

const std::string& ScratchFile() {
    static const std::string path = [] {
        const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(folder) + "/tarn-settings-fuzz-" + std::to_string(::getpid()) + ".xml";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The tree, as loading reads it: the bytes up to the first zero byte.
    size_t used = 0;
    while (used < size && data[used] != 0) ++used;
    ClientData root;
    ReadSettingsText(tarn::platform::WidenAnsi(
                         std::string_view(reinterpret_cast<const char*>(data), used)),
                     root);
    const std::string written = SettingsFileBytes(root);
    ClientData again;
    if (!ReadSettingsText(tarn::platform::WidenAnsi(written), again)) std::abort();
    if (SettingsFileBytes(again) != written) std::abort();

    // The store itself, loading the same bytes from a file.
    if (FILE* file = std::fopen(ScratchFile().c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    SettingsStore store(ScratchFile());
    store.SetSaveOnDestruction(false);
    if (SettingsFileBytes(store.Root()) != written) std::abort();
    for (int32_t i = -1; i <= store.UnitCount(); ++i) {
        UnitInfo unit;
        const bool inside = i >= 0 && i < store.UnitCount();
        if (store.GetUnit(i, unit) != inside) std::abort();
        if (inside) {
            std::u16string addr;
            int32_t live = 0, dataPort = 0;
            if (!store.FindUnitByName(unit.Name, addr, live, dataPort)) std::abort();
        }
    }
    SecurityInfo info;
    store.GetSecurity(info);
    std::u16string text;
    store.GetAuthenticationText(text);
    return 0;
}
