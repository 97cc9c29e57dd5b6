// The window message numbers of the handheld platform that the viewer's windows exchange. The
// viewer's own messages (0x401, 0x4C9, 0x1402, ...) are defined where they are used; these are the
// system's, kept at their platform values so that handlers and tests read the same numbers.
#pragma once

#include <cstdint>

namespace tarn::platform {

inline constexpr uint32_t kWmCreate = 0x0001;
inline constexpr uint32_t kWmActivate = 0x0006;      // wParam kWaActive or kWaInactive
inline constexpr uint32_t kWmKeyDown = 0x0100;       // wParam virtual key, lParam bit 30 = repeat
inline constexpr uint32_t kWmKeyUp = 0x0101;         // wParam virtual key
inline constexpr uint32_t kWmInitDialog = 0x0110;    // once, before a modal run shows the window
inline constexpr uint32_t kWmCommand = 0x0111;       // wParam command id
inline constexpr uint32_t kWmTimer = 0x0113;         // wParam timer id
inline constexpr uint32_t kWmMouseMove = 0x0200;     // lParam MakeLParam(x, y), client pixels
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonUp = 0x0202;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr uint32_t kWmUser = 0x0400;

inline constexpr uintptr_t kWaInactive = 0;
inline constexpr uintptr_t kWaActive = 1;

// Dialog results and the commands that end a dialog by default.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Pen positions travel in lParam as two signed 16-bit halves, x low, y high.
constexpr intptr_t MakeLParam(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                 static_cast<uint16_t>(x));
}
constexpr int LParamX(intptr_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
constexpr int LParamY(intptr_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }

}  // namespace tarn::platform
