// OptionsDialog: the reconnect switch, read from and written to tarnview.conf.
#include "ui/dialogs/options_dialog.h"

#include "platform/message_box.h"
#include "platform/window_messages.h"

#include <QCheckBox>
#include <QLineEdit>

namespace tarn::ui {

// path_ names the options file; the constructor reads it to fill the controls, and Save reads it
// again before writing.
OptionsDialog::OptionsDialog(std::string path, QWidget* parent)
    : DeviceDialog(parent, QStringLiteral("Options")), path_(std::move(path)) {
    AddStatic(kOptionsText, QStringLiteral("When the live video is lost:"), 7, 16, 140, 8);
    reconnect_ = AddCheckBox(kOptionsReconnect, QStringLiteral("Reconnect by itself"), 12, 32,
                             130, 12);
    AddStatic(kOptionsSnapshotText, QStringLiteral("Snapshots (Ctrl+S) go to:"), 7, 54, 140, 8);
    snapshotFolder_ = AddEdit(kOptionsSnapshotFolder, 12, 66, 140, 12);
    snapshotFolder_->setPlaceholderText(QStringLiteral("~/Pictures/Tarnview"));
    showFigures_ = AddCheckBox(kOptionsShowFigures, QStringLiteral("Stream figures at start"), 12,
                               88, 140, 12);
    // The controls start from the values the file holds when the dialog opens.
    const ViewerConfig config = LoadViewerConfig(path_);
    reconnect_->setChecked(config.reconnect);
    snapshotFolder_->setText(QString::fromStdString(config.snapshotFolder));
    showFigures_->setChecked(config.showFigures);
    SetOkButtonShown(true);
    // The two check boxes' commands are taken and do nothing; their state is read only when Save
    // runs on OK.
    OnCommand(kOptionsReconnect, [](uint32_t) {});
    OnCommand(kOptionsShowFigures, [](uint32_t) {});
    OnCommand(platform::kIdOk, [this](uint32_t) { Save(); });
}

OptionsDialog::~OptionsDialog() = default;

// A file that cannot be written is said, and the dialog stays for another try or Cancel.
void OptionsDialog::Save() {
    // The file is read again, not the copy loaded at construction, so every setting this dialog
    // does not change keeps what the file holds at the moment of saving.
    ViewerConfig config = LoadViewerConfig(path_);
    config.reconnect = reconnect_->isChecked();
    // Blanks around the folder are dropped. A blank entry stores an empty folder, because the
    // placeholder text is only shown in the edit and never saved.
    config.snapshotFolder = snapshotFolder_->text().trimmed().toStdString();
    config.showFigures = showFigures_->isChecked();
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
