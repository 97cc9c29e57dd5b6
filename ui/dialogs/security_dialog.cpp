// SecurityDialog: the three password types, the PIN keypad, the checks and SetSecurity.
#include "ui/dialogs/security_dialog.h"

#include "platform/message_box.h"
#include "settings/entry_checks.h"
#include "settings/settings_store.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QValidator>

namespace tarn::ui {

namespace {

using platform::kIdOk;
using settings::EntryField;

// This is the y of the keypad's first row; with rows 28 apart, its fourth row starts at 106 + 84 =
// 190.
constexpr int kKeypadTop = 106;
constexpr int kGapBelowKeypad = 3;

QString ToQ(const std::u16string& text) { return QString::fromStdU16String(text); }

// Typing stops at 9 characters; a text set by the keypad may be longer (the check on confirming
// refuses it), and can then only be shortened.
class TypingLimit : public QValidator {
public:
    TypingLimit(qsizetype limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    // A text longer than the limit is Invalid, which QLineEdit refuses for typed input; the caret
    // position is not used.
    State validate(QString& input, int& /*pos*/) const override {
        return input.size() <= limit_ ? Acceptable : Invalid;
    }

private:
    qsizetype limit_;
};

// Maps the field a failed check names to the edit that should take focus. A result of 0 means no
// edit, and refuse then only shows the message.
int FieldControl(EntryField field) {
    switch (field) {
    case EntryField::Pin: return kSecurityPin;
    case EntryField::User: return kSecurityUser;
    case EntryField::Domain: return kSecurityDomain;
    case EntryField::Password: return kSecurityPassword;
    default: return 0;
    }
}

}  // namespace

SecurityDialog::SecurityDialog(settings::SettingsStore& settings, QWidget* parent)
    : DeviceDialog(parent, QStringLiteral("Security")), settings_(settings) {
    settings::SecurityInfo info;
    settings_.GetSecurity(info);
    // This is the type in force before any selection, so the first SelectType records the stored
    // type as previousType_.
    currentType_ = info.Type;

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignTop;
    AddRadioButton(kSecurityNone, QStringLiteral("No Password"), 7, 13, 57, 10);
    AddRadioButton(kSecuritySimple, QStringLiteral("Simple Password"), 7, 23, 69, 10);
    AddRadioButton(kSecurityAdvanced, QStringLiteral("Advanced Password"), 7, 33, 81, 10);
    AddStatic(kSecurityPinLabel, QStringLiteral("Pin:"), 26, 47, 14, 8, right)->hide();
    AddEdit(kSecurityPin, 45, 44, 42, 14)->hide();
    AddStatic(kSecurityDomainLabel, QStringLiteral("Domain:"), 14, 46, 27, 8, right)->hide();
    AddEdit(kSecurityDomain, 45, 43, 76, 14)->hide();
    AddStatic(kSecurityUserLabel, QStringLiteral("Username:"), 5, 64, 36, 8, right)->hide();
    AddEdit(kSecurityUser, 45, 61, 76, 14)->hide();
    AddStatic(kSecurityPasswordLabel, QStringLiteral("Password:"), 7, 80, 34, 8, right)->hide();
    AddEdit(kSecurityPassword, 45, 77, 76, 14)->hide();
    AddStatic(kSecurityConfirmLabel, QStringLiteral("Confirm:"), 13, 96, 28, 8, right)->hide();
    AddEdit(kSecurityConfirm, 45, 93, 76, 14)->hide();
    // Only the password and its confirmation are masked; the PIN edit shows its digits.
    Edit(kSecurityPassword)->setEchoMode(QLineEdit::Password);
    Edit(kSecurityConfirm)->setEchoMode(QLineEdit::Password);
    SetOkButtonShown(true);

    // Radio clicks pass the settings constants, and the posted selection messages below pass 0, 1
    // and 2; all of them end in SelectType.
    OnCommand(kSecurityNone, [this](uint32_t) { SelectType(settings::NoPassword); });
    OnCommand(kSecuritySimple, [this](uint32_t) { SelectType(settings::SimplePassword); });
    OnCommand(kSecurityAdvanced, [this](uint32_t) { SelectType(settings::AdvancedPassword); });
    OnMessage(kSelectNoPassword, [this](uintptr_t, intptr_t) { SelectType(0); });
    OnMessage(kSelectSimplePassword, [this](uintptr_t, intptr_t) { SelectType(1); });
    OnMessage(kSelectAdvancedPassword, [this](uintptr_t, intptr_t) { SelectType(2); });
    // Pad key d sends kKeyDigit0 + d. These handlers use keypad_, which OnInitDialog creates.
    for (int d = 0; d <= 9; ++d) {
        OnMessage(kKeyDigit0 + static_cast<uint32_t>(d),
                  [this, d](uintptr_t, intptr_t) { keypad_->Digit(d); });
    }
    OnMessage(kKeyClear, [this](uintptr_t, intptr_t) { keypad_->Clear(); });
    // The pad's OK key and the title strip's OK both run the same checks in Confirm.
    OnMessage(kKeyOk, [this](uintptr_t, intptr_t) { Confirm(); });
    OnCommand(kIdOk, [this](uint32_t) { Confirm(); });
}

SecurityDialog::~SecurityDialog() = default;

// Use only with ids added by AddEdit: the cast is not checked.
QLineEdit* SecurityDialog::Edit(int id) const { return static_cast<QLineEdit*>(Item(id)); }

void SecurityDialog::OnInitDialog() {
    // The validator has the dialog as its Qt parent, so it is deleted with the dialog.
    Edit(kSecurityPin)->setValidator(new TypingLimit(settings::kMaxPinLength, this));
    // The pad is built hidden; ShowSimpleGroup shows it together with the PIN edit.
    keypad_ = std::make_unique<PinKeypad>(this, Edit(kSecurityPin), kKeypadTop);
    keypad_->SetVisible(false);
    // The keypad's rows are fixed in pixels and its last row reaches into the banner's place on
    // this screen; the banner stands under the keypad so that no key is covered.
    Banner()->move(Banner()->x(), keypad_->Area().bottom() + 1 + kGapBelowKeypad);

    settings::SecurityInfo info;
    settings_.GetSecurity(info);
    // The edits are filled before the posted selection is handled, so SelectType's FocusAndSelect
    // finds the stored text already in place.
    switch (info.Type) {
    case settings::SimplePassword:
        Edit(kSecurityPin)->setText(ToQ(info.Password));
        // The selection runs when this posted message is handled, through the kSelect handlers
        // registered in the constructor.
        Post(kSelectSimplePassword, 0, 0);
        break;
    case settings::AdvancedPassword:
        Edit(kSecurityUser)->setText(ToQ(info.User));
        Edit(kSecurityDomain)->setText(ToQ(info.Domain));
        Edit(kSecurityPassword)->setText(ToQ(info.Password));
        // The confirmation edit also gets the stored password, so confirming without retyping
        // passes the match check in Confirm.
        Edit(kSecurityConfirm)->setText(ToQ(info.Password));
        Post(kSelectAdvancedPassword, 0, 0);
        break;
    case settings::NoPassword:
        Post(kSelectNoPassword, 0, 0);
        break;
    default:
        break;  // nothing checked, no group shown
    }
}

// Used both to show and to hide the group. keypad_ is null only before OnInitDialog has run.
void SecurityDialog::ShowSimpleGroup(bool shown) {
    Item(kSecurityPinLabel)->setVisible(shown);
    Item(kSecurityPin)->setVisible(shown);
    if (keypad_)
        keypad_->SetVisible(shown);
}

void SecurityDialog::ShowAdvancedGroup(bool shown) {
    for (int id : {kSecurityDomainLabel, kSecurityDomain, kSecurityUserLabel, kSecurityUser,
                   kSecurityPasswordLabel, kSecurityPassword, kSecurityConfirmLabel,
                   kSecurityConfirm})
        Item(id)->setVisible(shown);
}

void SecurityDialog::SelectType(int32_t type) {
    // Each call moves the old type into previousType_. Hiding only the previous type's group is
    // enough, because only that group can be showing.
    previousType_ = currentType_;
    currentType_ = type;
    auto check = [this](int id, bool checked) {
        static_cast<QRadioButton*>(Item(id))->setChecked(checked);
    };
    check(kSecurityNone, type == settings::NoPassword);
    check(kSecuritySimple, type == settings::SimplePassword);
    check(kSecurityAdvanced, type == settings::AdvancedPassword);
    if (type == settings::NoPassword) {
        if (previousType_ == settings::AdvancedPassword)
            ShowAdvancedGroup(false);
        else if (previousType_ == settings::SimplePassword)
            ShowSimpleGroup(false);
    } else if (type == settings::SimplePassword) {
        // Resetting the count makes the first pad digit replace the PIN shown. For example, with
        // 4821 stored, pressing 3 leaves 3 in the edit.
        if (keypad_)
            keypad_->ResetDigitCount();
        if (previousType_ == settings::AdvancedPassword)
            ShowAdvancedGroup(false);
        ShowSimpleGroup(true);
        FocusAndSelect(Edit(kSecurityPin));
    } else if (type == settings::AdvancedPassword) {
        if (previousType_ == settings::SimplePassword)
            ShowSimpleGroup(false);
        ShowAdvancedGroup(true);
        FocusAndSelect(Edit(kSecurityUser));
    }
}

void SecurityDialog::Confirm() {
    // info starts from its defaults. For No Password only Type is set below, so the other fields
    // keep SecurityInfo's defaults.
    settings::SecurityInfo info;
    // refuse shows the message and, when a field is known, focuses and selects that edit; the
    // dialog stays open for another try.
    auto refuse = [this](std::u16string_view message, std::u16string_view caption, int field) {
        platform::ShowMessageBox(this, message, caption);
        if (field != 0)
            FocusAndSelect(Edit(field));
    };
    if (currentType_ == settings::SimplePassword) {
        const std::u16string pin = Edit(kSecurityPin)->text().toStdU16String();
        // User and domain are passed empty, since a PIN login has neither.
        const settings::EntryCheck check =
            settings::CheckSecurityEntry(currentType_, u"", u"", pin);
        if (!check.Ok()) {
            refuse(check.message, check.caption, FieldControl(check.field));
            return;
        }
        info.Password = pin;
    } else if (currentType_ == settings::AdvancedPassword) {
        const std::u16string user = Edit(kSecurityUser)->text().toStdU16String();
        const std::u16string domain = Edit(kSecurityDomain)->text().toStdU16String();
        const std::u16string password = Edit(kSecurityPassword)->text().toStdU16String();
        // The confirmation is compared before the entry check, so a mismatch is reported first
        // even when another field would also fail.
        if (password != Edit(kSecurityConfirm)->text().toStdU16String()) {
            refuse(u"Passwords do not match", u"Password error", kSecurityPassword);
            return;
        }
        const settings::EntryCheck check =
            settings::CheckSecurityEntry(currentType_, user, domain, password);
        if (!check.Ok()) {
            refuse(check.message, check.caption, FieldControl(check.field));
            return;
        }
        info.User = user;
        info.Domain = domain;
        info.Password = password;
    }
    // Reached for every type whose checks passed, including No Password and any other value
    // currentType_ holds.
    info.Type = currentType_;
    settings_.SetSecurity(info);
    EndDialog(kIdOk);
}

}  // namespace tarn::ui
