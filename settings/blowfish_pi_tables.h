// Blowfish's initial P-array and S-boxes, the hexadecimal digits of pi. The table file is made by
// settings/gen/pi_tables.cpp and checked in; nothing is computed at start-up.
#pragma once

#include <cstdint>

namespace tarn::settings {

extern const uint32_t kPiPArray[18];
extern const uint32_t kPiSBoxes[4][256];

}  // namespace tarn::settings
