// PinKeypad: the twelve on-screen keys of the PIN forms (digits, clear, OK) and the way their
// digits go into the PIN edit: the first digit after a clear replaces whatever the edit shows,
// the next ones are appended, and the caret follows the digits entered.
#pragma once

#include "ui/picture_button.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <memory>

class QLineEdit;

namespace tarn::ui {

// The keys' messages to their dialog: digit d sends kKeyDigit0 + d.
inline constexpr uint32_t kKeyDigit0 = 0x14C8;  // 5320
inline constexpr uint32_t kKeyClear = 0x14D2;   // 5330
inline constexpr uint32_t kKeyOk = 0x14D3;      // 5331

class PinKeypad {
public:
    // Three columns 49 pixels apart from x = 45, four rows 28 pixels apart from `top`, in the
    // parent's client area: 1 2 3 / 4 5 6 / 7 8 9 / clear 0 OK.
    PinKeypad(platform::MessageWindow* parent, QLineEdit* edit, int top);
    ~PinKeypad();

    PinKeypad(const PinKeypad&) = delete;
    PinKeypad& operator=(const PinKeypad&) = delete;

    void SetVisible(bool visible);
    // The key that sends this message, or null.
    PictureButton* Key(uint32_t message) const;
    // The rectangle the twelve keys cover.
    QRect Area() const;

    // A digit key: the new text is d alone when no digit was entered since the last clear,
    // otherwise the edit's text followed by d. The caret stands after the digits entered.
    void Digit(int digit);
    // The clear key: no digits entered, the edit emptied.
    void Clear();
    // The next digit replaces the edit's text.
    void ResetDigitCount() { digitCount_ = 0; }
    int DigitCount() const { return digitCount_; }

private:
    QLineEdit* edit_;
    int digitCount_ = 0;
    std::array<std::unique_ptr<PictureButton>, 12> keys_;
};

}  // namespace tarn::ui
