// SetupDialog: "Corvane Units" runs the units list, "Security" the security settings, "Options"
// the viewer's own options.
#include "ui/dialogs/setup_dialog.h"

#include "settings/settings_store.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/security_dialog.h"
#include "ui/dialogs/units_list_dialog.h"

namespace tarn::ui {

// Each button runs its child dialog modally on the stack, and both share settings_. The child is
// destroyed when its handler returns, and Setup stays open whatever the child's result.
SetupDialog::SetupDialog(settings::SettingsStore& settings, QWidget* parent)
    : DeviceDialog(parent, QStringLiteral("Setup")), settings_(settings) {
    AddStatic(kSetupText, QStringLiteral("Select a setup option:"), 7, 16, 140, 8);
    AddButton(kSetupUnits, QStringLiteral("Corvane Units"), 30, 32, 100, 16);
    AddButton(kSetupSecurity, QStringLiteral("Security"), 30, 54, 100, 16);
    AddButton(kSetupOptions, QStringLiteral("Options"), 30, 76, 100, 16);
    SetOkButtonShown(true);
    OnCommand(kSetupUnits, [this](uint32_t) {
        UnitsListDialog units(settings_, this);
        units.RunModal();
    });
    OnCommand(kSetupSecurity, [this](uint32_t) {
        SecurityDialog security(settings_, this);
        security.RunModal();
    });
    OnCommand(kSetupOptions, [this](uint32_t) {
        // The options file's path is derived from the settings store's own file by
        // ViewerConfigPath.
        OptionsDialog options(ViewerConfigPath(settings_.FilePath()), this);
        options.RunModal();
    });
}

SetupDialog::~SetupDialog() = default;

}  // namespace tarn::ui
