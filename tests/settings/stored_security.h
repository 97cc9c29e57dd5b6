// What a settings file holds as security settings, read by a store that writes nothing back.
#pragma once

#include <string>

#include "settings/settings_store.h"

namespace tarn::settings {

inline SecurityInfo StoredSecurity(const std::string& path) {
    SettingsStore store(path);
    store.SetSaveOnDestruction(false);
    SecurityInfo info;
    store.GetSecurity(info);
    return info;
}

}  // namespace tarn::settings
