// UnitDialog: the Add and Edit forms of one unit (name, address, data port, live port). OK is
// taken only when the entries pass the checks, in the order the user is told about them: a
// name, a valid live port, a valid data port, then texts the settings file can hold and give
// back as typed (the checks shared with the command line); a refusal names the fault in a box
// and puts the focus into the failing edit with its text selected.
#pragma once

#include "ui/dialogs/device_dialog.h"

#include <QString>

class QLineEdit;

namespace tarn::ui {

// The four texts of a unit as the dialogs and the units list show them.
struct UnitTexts {
    QString name;
    QString address;
    QString dataPort;
    QString livePort;

    bool operator==(const UnitTexts&) const = default;
};

inline constexpr int kUnitText = 1200;
inline constexpr int kUnitNameLabel = 1201;
inline constexpr int kUnitName = 1202;
inline constexpr int kUnitAddressLabel = 1203;
inline constexpr int kUnitAddress = 1204;
inline constexpr int kUnitDataPortLabel = 1205;
inline constexpr int kUnitDataPort = 1206;
inline constexpr int kUnitLivePortLabel = 1207;
inline constexpr int kUnitLivePort = 1208;
inline constexpr int kUnitCancel = 1209;

class UnitDialog : public DeviceDialog {
public:
    enum class Kind { Add, Edit };

    // Add starts with empty name and address and the ports "5000" (data) and "5001" (live);
    // Edit starts with the given texts.
    UnitDialog(QWidget* parent, Kind kind, const UnitTexts& initial = {});
    ~UnitDialog() override;

    // After OK: the four texts as typed.
    UnitTexts Texts() const;
    QLineEdit* Edit(int id) const;

protected:
    void OnInitDialog() override;

private:
    void Confirm();
};

}  // namespace tarn::ui
