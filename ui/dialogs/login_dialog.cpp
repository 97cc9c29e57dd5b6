// LoginDialog: the PIN and advanced forms, their comparisons and the remembered login.
#include "ui/dialogs/login_dialog.h"

#include "platform/dialog_units.h"
#include "platform/message_box.h"
#include "settings/settings_store.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarn::ui {

namespace {

using platform::kIdCancel;
using platform::kIdOk;

constexpr int kPadTop = 75;
// Room between the pad's last row and what stands under it.
constexpr int kGapBelowPad = 3;

QString ToQ(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

LoginDialog::LoginDialog(settings::SettingsStore& settings, QWidget* parent)
    : DeviceDialog(parent, QStringLiteral("Login")), settings_(settings) {
    settings::SecurityInfo info;
    settings_.GetSecurity(info);
    type_ = info.Type;

    AddStatic(kLoginPrompt, QString(), 12, 16, 122, 26);
    AddStatic(kLoginPinLabel, QStringLiteral("Pin:"), 26, 30, 14, 8)->hide();
    auto* pin = AddEdit(kLoginPin, 45, 27, 42, 14);
    pin->setEchoMode(QLineEdit::Password);
    pin->hide();
    AddStatic(kLoginUserLabel, QStringLiteral("Username:"), 5, 47, 36, 8)->hide();
    AddEdit(kLoginUser, 45, 44, 76, 14)->hide();
    AddStatic(kLoginDomainLabel, QStringLiteral("Domain:"), 7, 63, 27, 8)->hide();
    AddEdit(kLoginDomain, 45, 60, 76, 14)->hide();
    AddStatic(kLoginPasswordLabel, QStringLiteral("Password:"), 7, 79, 34, 8)->hide();
    auto* password = AddEdit(kLoginPassword, 45, 76, 76, 14);
    password->setEchoMode(QLineEdit::Password);
    password->hide();
    AddCheckBox(kLoginRemember, QStringLiteral("Remember username and domain"), 7, 95, 122, 10)
        ->hide();
    AddButton(kLoginCancel, QStringLiteral("Cancel"), 48, 107, 40, 14);
    // No OK button of its own: the title strip's OK, Enter and the pad's OK key confirm.
    SetOkButtonShown(true);

    for (int d = 0; d <= 9; ++d) {
        OnMessage(kKeyDigit0 + static_cast<uint32_t>(d), [this, d](uintptr_t, intptr_t) {
            if (keypad_)
                keypad_->Digit(d);
        });
    }
    OnMessage(kKeyClear, [this](uintptr_t, intptr_t) {
        if (keypad_)
            keypad_->Clear();
    });
    OnMessage(kKeyOk, [this](uintptr_t, intptr_t) { Confirm(); });
    OnCommand(kIdOk, [this](uint32_t) { Confirm(); });
    OnCommand(kLoginCancel, [this](uint32_t) { EndDialog(kIdCancel); });
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::OnInitDialog() {
    auto* prompt = static_cast<QLabel*>(Item(kLoginPrompt));
    if (type_ == settings::SimplePassword) {
        prompt->setText(QStringLiteral("Please enter your PIN code:"));
        Item(kLoginPinLabel)->show();
        auto* pin = static_cast<QLineEdit*>(Item(kLoginPin));
        pin->show();
        pin->raise();
        keypad_ = std::make_unique<PinKeypad>(this, pin, kPadTop);
        // The pad's rows are fixed in pixels and reach below the place of the Cancel button on
        // this screen; Cancel and the banner stand under the pad so that no key is covered.
        QWidget* cancel = Item(kLoginCancel);
        const int cancelTop = keypad_->Area().bottom() + 1 + kGapBelowPad;
        cancel->move(cancel->x(), cancelTop);
        Banner()->move(Banner()->x(), cancel->geometry().bottom() + 1 + kGapBelowPad);
        pin->setFocus(Qt::OtherFocusReason);
    } else if (type_ == settings::AdvancedPassword) {
        prompt->setText(QStringLiteral("Please enter your username and password:"));
        for (int id : {kLoginUserLabel, kLoginUser, kLoginDomainLabel, kLoginDomain,
                       kLoginPasswordLabel, kLoginPassword, kLoginRemember})
            Item(id)->show();
        settings::SecurityInfo info;
        settings_.GetSecurity(info);
        if (info.Remember) {
            static_cast<QCheckBox*>(Item(kLoginRemember))->setChecked(true);
            static_cast<QLineEdit*>(Item(kLoginUser))->setText(ToQ(info.LastUser));
            static_cast<QLineEdit*>(Item(kLoginDomain))->setText(ToQ(info.LastDomain));
        }
        Item(kLoginUser)->setFocus(Qt::OtherFocusReason);
    }
}

void LoginDialog::Confirm() {
    settings::SecurityInfo info;
    settings_.GetSecurity(info);
    auto text = [this](int id) { return static_cast<QLineEdit*>(Item(id))->text(); };

    if (type_ == settings::SimplePassword) {
        if (text(kLoginPin) == ToQ(info.Password)) {
            EndDialog(kIdOk);
            return;
        }
        platform::ShowMessageBox(this, u"Pin number incorrect", u"Login error");
        FocusAndSelect(static_cast<QLineEdit*>(Item(kLoginPin)));
        if (keypad_)
            keypad_->ResetDigitCount();
        return;
    }
    if (type_ == settings::AdvancedPassword) {
        const QString user = text(kLoginUser);
        const QString domain = text(kLoginDomain);
        if (user != ToQ(info.User) || text(kLoginPassword) != ToQ(info.Password) ||
            domain != ToQ(info.Domain)) {
            platform::ShowMessageBox(this, u"Username, password or domain incorrect",
                                     u"Login error");
            return;
        }
        // Only the remembered login changes, on the settings the file holds now: a unit another
        // program added while this dialog was open stays.
        if (static_cast<QCheckBox*>(Item(kLoginRemember))->isChecked())
            settings_.SetRememberedLogin(true, user.toStdU16String(), domain.toStdU16String());
        else
            settings_.SetRememberedLogin(false, u"", u"");
    }
    // Any other type lets the user in, as no settings file does. Decided, and kept: the lock
    // fails open on a damaged file (an unknown type, a PIN that cannot be revealed and so
    // compares as empty), because the file is the lock's only trust root: whoever can write it
    // can set no lock at all.
    EndDialog(kIdOk);
}

}  // namespace tarn::ui
