// The hardware keys' default mapping onto this platform's keys.
#include "platform/keys.h"

#include <Qt>

namespace tarn::platform {

KeyList DefaultKeys(int /*orientation*/) {
    KeyList keys;
    keys.vkUp.vkCode = kVkUp;
    keys.vkDown.vkCode = kVkDown;
    keys.vkLeft.vkCode = kVkLeft;
    keys.vkRight.vkCode = kVkRight;
    keys.vkA.vkCode = 'A';
    keys.vkB.vkCode = 'B';
    keys.vkC.vkCode = 'C';
    keys.vkStart.vkCode = kVkSpace;
    return keys;
}

uint16_t VirtualKeyFromQt(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return kVkSpace;
    default: break;
    }
    // Qt's letter and digit keys carry their upper-case character code, as virtual keys do.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<uint16_t>(qtKey);
    return 0;
}

}  // namespace tarn::platform
