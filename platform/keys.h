// The hardware keys on this platform: the default key list (arrows steer, A and B zoom) and the
// translation of Qt's key codes to the virtual key codes that key messages carry.
#pragma once

#include "platform/display_record.h"

#include <cstdint>

namespace tarn::platform {

inline constexpr uint16_t kVkReturn = 0x0D;
inline constexpr uint16_t kVkEscape = 0x1B;
inline constexpr uint16_t kVkSpace = 0x20;
inline constexpr uint16_t kVkLeft = 0x25;
inline constexpr uint16_t kVkUp = 0x26;
inline constexpr uint16_t kVkRight = 0x27;
inline constexpr uint16_t kVkDown = 0x28;

// Orientation argument of DefaultKeys: the normal portrait keys.
inline constexpr int kNormalKeys = 2;

// The keys of the portrait screen: arrow keys for up, down, left and right, the letter keys A, B
// and C, and the space bar for Start. Any other orientation gets the same keys.
KeyList DefaultKeys(int orientation);

// The virtual key code of a Qt key (Qt::Key), or 0 for a key the program does not know: arrows,
// letters, digits, Return, Escape and space.
uint16_t VirtualKeyFromQt(int qtKey);

}  // namespace tarn::platform
