// SetupDialog: the way to the units list and to the security settings, both working on the
// program's one settings store, and to the viewer's own options (tarnview.conf beside it). The caller reads the units again once it closes.
#pragma once

#include "ui/dialogs/device_dialog.h"

namespace tarn::settings {
class SettingsStore;
}

namespace tarn::ui {

inline constexpr int kSetupText = 1100;
inline constexpr int kSetupUnits = 1101;
inline constexpr int kSetupSecurity = 1102;
inline constexpr int kSetupOptions = 1103;

class SetupDialog : public DeviceDialog {
public:
    SetupDialog(settings::SettingsStore& settings, QWidget* parent);
    ~SetupDialog() override;

private:
    settings::SettingsStore& settings_;
};

}  // namespace tarn::ui
