// PinKeypad: the PIN forms' keys and their digit entry.
#include "ui/dialogs/pin_keypad.h"

#include <QLineEdit>

namespace tarn::ui {

namespace {

// One key of the pad: the message it sends to its dialog, and the two values handed to
// PictureButton as its normal and pressed looks.
struct KeySpec {
    uint32_t message;
    int normal;
    int pressed;
};

// In the order of the grid, row by row.
constexpr KeySpec kKeys[12] = {
    {kKeyDigit0 + 1, 258, 257}, {kKeyDigit0 + 2, 260, 259}, {kKeyDigit0 + 3, 262, 261},
    {kKeyDigit0 + 4, 264, 263}, {kKeyDigit0 + 5, 266, 265}, {kKeyDigit0 + 6, 268, 267},
    {kKeyDigit0 + 7, 270, 269}, {kKeyDigit0 + 8, 274, 271}, {kKeyDigit0 + 9, 273, 275},
    {kKeyClear, 278, 277},      {kKeyDigit0 + 0, 256, 272}, {kKeyOk, 254, 276},
};

constexpr int kLeft = 45;
constexpr int kColumnStep = 49;
constexpr int kRowStep = 28;

}  // namespace

PinKeypad::PinKeypad(platform::MessageWindow* parent, QLineEdit* edit, int top) : edit_(edit) {
    for (size_t i = 0; i < keys_.size(); ++i) {
        // Index i fills the grid row by row: i % 3 picks the column and i / 3 the row. For
        // example, key 5 (i = 4) lands at x = 45 + 49 = 94 and y = top + 28.
        const int x = kLeft + static_cast<int>(i % 3) * kColumnStep;
        const int y = top + static_cast<int>(i / 3) * kRowStep;
        keys_[i] = std::make_unique<PictureButton>(parent, kKeys[i].normal, kKeys[i].pressed, 0, x,
                                                   y, kKeys[i].message, ButtonKind::Push,
                                                   ButtonState::Normal);
    }
}

PinKeypad::~PinKeypad() = default;

void PinKeypad::SetVisible(bool visible) {
    for (auto& key : keys_)
        key->setVisible(visible);
}

// A linear scan that returns the first key with that message, or null when none sends it.
PictureButton* PinKeypad::Key(uint32_t message) const {
    for (const auto& key : keys_) {
        if (key->Message() == message)
            return key.get();
    }
    return nullptr;
}

QRect PinKeypad::Area() const {
    // The rectangle starts null, so the first union takes the first key's geometry whole.
    QRect area;
    for (const auto& key : keys_)
        area |= key->geometry();
    return area;
}

void PinKeypad::Digit(int digit) {
    // Example: the edit shows a loaded PIN 4821 and no digit has been entered yet. Pressing 7
    // gives 7, then pressing 5 gives 75 with the caret at position 2.
    QString text = digitCount_ == 0 ? QString() : edit_->text();
    text.append(QChar(static_cast<char16_t>(u'0' + digit)));
    ++digitCount_;
    edit_->setText(text);
    edit_->setCursorPosition(digitCount_);
}

void PinKeypad::Clear() {
    // With the count at zero, the next digit starts a fresh text whatever the edit holds by then.
    digitCount_ = 0;
    edit_->clear();
}

}  // namespace tarn::ui
