// OptionsDialog: the viewer's own options, opened from Setup's "Options" entry: whether a lost
// live connection is tried again. OK writes them to tarnview.conf beside the settings file; the
// main window reads them again when Setup closes.
#pragma once

#include "ui/dialogs/device_dialog.h"
#include "ui/viewer_config.h"

#include <string>

class QCheckBox;

namespace tarn::ui {

inline constexpr int kOptionsText = 1500;
inline constexpr int kOptionsReconnect = 1501;

class OptionsDialog : public DeviceDialog {
public:
    // `path`: the options file (ViewerConfigPath of the settings file).
    OptionsDialog(std::string path, QWidget* parent);
    ~OptionsDialog() override;

    QCheckBox* ReconnectBox() const { return reconnect_; }

private:
    void Save();

    std::string path_;
    QCheckBox* reconnect_;
};

}  // namespace tarn::ui
