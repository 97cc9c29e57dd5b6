// The program's bitmaps by number, drawn by the program itself at first use: the control pad's
// buttons (32 x 32 for the left column, 32 x 24 for Stop and PTZ, 16 x 24 for the camera steps),
// the full-screen view's 32 x 16 strips, the PIN keypad's keys, the banners, the separator line,
// the unit list's icon and the About icon, each in the look of its state (normal, pressed,
// disabled). Safe to call from any thread; the images are shared, not copied.
#pragma once

#include <QImage>

#include <vector>

namespace tarn::platform {

inline constexpr int kKeypadKeyWidth = 46;
inline constexpr int kKeypadKeyHeight = 26;

// The icon of the program's windows.
inline constexpr int kAppIconId = 128;

class Bitmaps {
public:
    // The bitmap with this identifier (32-bit RGB), or a null image for 0 and unknown numbers.
    // Bitmap 145 has a magenta (0xFF00FF) background that its users make transparent.
    static QImage Load(int id);

    // The program's icon (the About icon, bitmap kAppIconId) drawn afresh at `size` x `size`
    // pixels on a transparent background, for the desktop's icon theme.
    static QImage Icon(int size);

    // Every identifier that Load knows, the icon included, in ascending order.
    static std::vector<int> Ids();
};

}  // namespace tarn::platform
