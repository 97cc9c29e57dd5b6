// DisplayRecord and KeyList: what the direct display reports of the screen's memory and which
// hardware keys the program listens to. Plain records without Qt, so that the drawing code of the
// full-screen view can use them on any thread.
#pragma once

#include <cstdint>

namespace tarn::platform {

// Pixel format flags of DisplayRecord::ffFormat (they are only printed).
inline constexpr uint32_t kfDirect = 0x20;
inline constexpr uint32_t kfDirect565 = 0x80;

struct DisplayRecord {
    uint32_t cxWidth = 0;   // pixels across
    uint32_t cyHeight = 0;  // pixels down
    int32_t cbxPitch = 0;   // bytes from a pixel to its right-hand neighbour
    int32_t cbyPitch = 0;   // bytes from a pixel to the one below it
    int32_t cBPP = 0;       // bits per pixel
    uint32_t ffFormat = 0;  // kfDirect | kfDirect565 for 5-6-5 pixels
};

// One hardware key: its virtual key code and where it sits on the device (0, 0 when unknown).
struct KeyEntry {
    uint16_t vkCode = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct KeyList {
    KeyEntry vkUp;
    KeyEntry vkDown;
    KeyEntry vkLeft;
    KeyEntry vkRight;
    KeyEntry vkA;
    KeyEntry vkB;
    KeyEntry vkC;
    KeyEntry vkStart;
};

}  // namespace tarn::platform
