// DeleteUnitDialog: asks before a unit is deleted, showing its four lines ("Yes" is the dialog's
// OK, "No" its cancel). Every line is shown; a text too long for the room left is elided, and
// the whole text is the line's tool tip.
#pragma once

#include "ui/dialogs/device_dialog.h"
#include "ui/dialogs/unit_dialog.h"

namespace tarn::ui {

inline constexpr int kDeleteText = 1300;
inline constexpr int kDeleteName = 1301;
inline constexpr int kDeleteAddress = 1302;
inline constexpr int kDeleteDataPort = 1303;
inline constexpr int kDeleteLivePort = 1304;
inline constexpr int kDeleteYes = 1305;
inline constexpr int kDeleteNo = 1306;

class DeleteUnitDialog : public DeviceDialog {
public:
    DeleteUnitDialog(QWidget* parent, const UnitTexts& unit);
    ~DeleteUnitDialog() override;

    // The whole text of a line ("Address: " and the address), also where the screen shows it
    // elided.
    QString LineText(int id) const;
};

// `text` with line breaks wherever the next character would pass `width` pixels in `metrics`:
// a host name has no spaces to break at, and must still be shown whole.
QString BreakAnywhere(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace tarn::ui
