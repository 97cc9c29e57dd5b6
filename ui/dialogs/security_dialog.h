// SecurityDialog: how the viewer asks for credentials at start: no password, a PIN of at most 9
// digits entered on an on-screen keypad, or user name, domain and password. It shows the stored
// choice, checks the new entries when the user confirms, and stores them with SetSecurity (which
// also forgets a remembered login). A cancel stores nothing.
#pragma once

#include "ui/dialogs/device_dialog.h"
#include "ui/dialogs/pin_keypad.h"

#include <cstdint>
#include <memory>

class QLineEdit;

namespace tarn::settings {
class SettingsStore;
}

namespace tarn::ui {

inline constexpr int kSecurityNone = 1045;
inline constexpr int kSecuritySimple = 1046;
inline constexpr int kSecurityAdvanced = 1047;
inline constexpr int kSecurityPinLabel = 1058;
inline constexpr int kSecurityPin = 1057;
inline constexpr int kSecurityDomainLabel = 1059;
inline constexpr int kSecurityDomain = 1060;
inline constexpr int kSecurityUserLabel = 1054;
inline constexpr int kSecurityUser = 1051;
inline constexpr int kSecurityPasswordLabel = 1055;
inline constexpr int kSecurityPassword = 1052;
inline constexpr int kSecurityConfirmLabel = 1056;
inline constexpr int kSecurityConfirm = 1053;

// Posted by the dialog when it opens, to select the stored type (0, 1, 2).
inline constexpr uint32_t kSelectNoPassword = 5332;
inline constexpr uint32_t kSelectSimplePassword = 5333;
inline constexpr uint32_t kSelectAdvancedPassword = 5334;

class SecurityDialog : public DeviceDialog {
public:
    SecurityDialog(settings::SettingsStore& settings, QWidget* parent);
    ~SecurityDialog() override;

    int32_t CurrentType() const { return currentType_; }
    int32_t PreviousType() const { return previousType_; }
    PinKeypad* Keypad() const { return keypad_.get(); }
    QLineEdit* Edit(int id) const;

protected:
    void OnInitDialog() override;

private:
    void SelectType(int32_t type);
    void ShowSimpleGroup(bool shown);
    void ShowAdvancedGroup(bool shown);
    void Confirm();

    settings::SettingsStore& settings_;
    int32_t currentType_;
    int32_t previousType_ = -1;
    std::unique_ptr<PinKeypad> keypad_;
};

}  // namespace tarn::ui
