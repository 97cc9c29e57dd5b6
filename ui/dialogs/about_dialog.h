// AboutDialog: the program's icon, name and version.
#pragma once

#include "ui/dialogs/device_dialog.h"

namespace tarn::ui {

inline constexpr int kAboutIconBitmap = 212;
inline constexpr int kAboutName = 1400;
inline constexpr int kAboutVersion = 1401;

class AboutDialog : public DeviceDialog {
public:
    explicit AboutDialog(QWidget* parent);
    ~AboutDialog() override;

    QLabel* Icon() const { return icon_; }

private:
    QLabel* icon_;
};

}  // namespace tarn::ui
