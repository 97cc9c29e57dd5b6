// OptionsDialog: the viewer's own options, opened from Setup's "Options" entry: whether a lost
// live connection is tried again, where Ctrl+S keeps its snapshots, and whether the stream
// figures show at start. OK writes them to tarnview.conf beside the settings file; the
// main window reads them again when Setup closes.
#pragma once

#include "ui/dialogs/device_dialog.h"
#include "ui/viewer_config.h"

#include <string>

class QCheckBox;
class QLineEdit;

namespace tarn::ui {

inline constexpr int kOptionsText = 1500;
inline constexpr int kOptionsReconnect = 1501;
inline constexpr int kOptionsSnapshotText = 1502;
inline constexpr int kOptionsSnapshotFolder = 1503;
inline constexpr int kOptionsShowFigures = 1504;

class OptionsDialog : public DeviceDialog {
public:
    // `path`: the options file (ViewerConfigPath of the settings file).
    OptionsDialog(std::string path, QWidget* parent);
    ~OptionsDialog() override;

    QCheckBox* ReconnectBox() const { return reconnect_; }
    QLineEdit* SnapshotFolderEdit() const { return snapshotFolder_; }
    QCheckBox* ShowFiguresBox() const { return showFigures_; }

private:
    void Save();

    std::string path_;
    QCheckBox* reconnect_;
    QLineEdit* snapshotFolder_;
    QCheckBox* showFigures_;
};

}  // namespace tarn::ui
