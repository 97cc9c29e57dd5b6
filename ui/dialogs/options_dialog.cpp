// OptionsDialog: the reconnect switch, read from and written to tarnview.conf.
#include "ui/dialogs/options_dialog.h"

#include "platform/message_box.h"
#include "platform/window_messages.h"

#include <QCheckBox>

namespace tarn::ui {

OptionsDialog::OptionsDialog(std::string path, QWidget* parent)
    : DeviceDialog(parent, QStringLiteral("Options")), path_(std::move(path)) {
    AddStatic(kOptionsText, QStringLiteral("When the live video is lost:"), 7, 16, 140, 8);
    reconnect_ = AddCheckBox(kOptionsReconnect, QStringLiteral("Reconnect by itself"), 12, 32,
                             130, 12);
    reconnect_->setChecked(LoadViewerConfig(path_).reconnect);
    SetOkButtonShown(true);
    OnCommand(kOptionsReconnect, [](uint32_t) {});
    OnCommand(platform::kIdOk, [this](uint32_t) { Save(); });
}

OptionsDialog::~OptionsDialog() = default;

// A file that cannot be written is said, and the dialog stays for another try or Cancel.
void OptionsDialog::Save() {
    ViewerConfig config = LoadViewerConfig(path_);
    config.reconnect = reconnect_->isChecked();
    std::string error;
    if (!SaveViewerConfig(path_, config, error)) {
        platform::ShowMessageBox(this, QStringLiteral("The options were not saved: %1")
                                           .arg(QString::fromStdString(error)),
                                 QStringLiteral("Options"));
        return;
    }
    EndDialog(platform::kIdOk);
}

}  // namespace tarn::ui
