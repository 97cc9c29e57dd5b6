// LoginDialog: the check at start-up when the security settings ask for a password. The PIN form
// takes the PIN on an on-screen pad; the advanced form takes user name, domain and password and
// can remember the user name and domain for the next start. Nothing leaves the device: the
// entries are compared with the stored settings, which are written only after a successful
// advanced login.
#pragma once

#include "ui/dialogs/device_dialog.h"
#include "ui/dialogs/pin_keypad.h"

#include <cstdint>
#include <memory>

namespace tarn::settings {
class SettingsStore;
}

namespace tarn::ui {

// Control ids of the login form.
inline constexpr int kLoginPrompt = 1059;
inline constexpr int kLoginPinLabel = 1063;
inline constexpr int kLoginPin = 1060;
inline constexpr int kLoginUserLabel = 1064;
inline constexpr int kLoginUser = 1061;
inline constexpr int kLoginDomainLabel = 1067;
inline constexpr int kLoginDomain = 1068;
inline constexpr int kLoginPasswordLabel = 1065;
inline constexpr int kLoginPassword = 1062;
inline constexpr int kLoginRemember = 1069;
inline constexpr int kLoginCancel = 1066;

class LoginDialog : public DeviceDialog {
public:
    // Reads the security settings and keeps their password type.
    LoginDialog(settings::SettingsStore& settings, QWidget* parent);
    ~LoginDialog() override;

    // RunModal() gives kIdOk once the entries match (or no check applies), kIdCancel on Cancel.

    int32_t PasswordType() const { return type_; }
    // The PIN form's pad; null in the other forms.
    PinKeypad* Keypad() const { return keypad_.get(); }

protected:
    void OnInitDialog() override;

private:
    void Confirm();

    settings::SettingsStore& settings_;
    int32_t type_;
    std::unique_ptr<PinKeypad> keypad_;
};

}  // namespace tarn::ui
