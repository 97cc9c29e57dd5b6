// A tiny built-in 5 x 7 bitmap font for the simulator's captions (camera name, clock): digits,
// capital letters (small letters are drawn as capitals) and a few signs. No font files, no Qt.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarn::unitsim {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;  // one blank column between glyphs

// The 7 rows of a character, bit 4 the leftmost pixel; a blank for characters it does not know.
const uint8_t* Glyph(char c);

// Draws `text` into an RGB picture (3 bytes a pixel, `stride` bytes a row) with its top-left
// corner at (x, y), each font pixel `scale` x `scale` pixels, on a box of `background` one font
// pixel wider all round. Clipped to width x height.
void DrawText(uint8_t* rgb, int width, int height, int stride, int x, int y, int scale,
              std::string_view text, const uint8_t foreground[3], const uint8_t background[3]);

}  // namespace tarn::unitsim
