// Dialog units: the layouts of the viewer's dialogs are given in units of the 8-point "System"
// font of a 240 x 320 screen, whose base units are 6 x 13 pixels. One converter for the program:
// x pixels = x * 6 / 4, y pixels = y * 13 / 8, rounded down as the platform does.
#pragma once

#include <QFont>
#include <QRect>

namespace tarn::platform {

inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 13;

class DialogUnits {
public:
    static constexpr int X(int units) { return units * kBaseUnitX / 4; }
    static constexpr int Y(int units) { return units * kBaseUnitY / 8; }

    // A control rectangle (x, y, width, height in dialog units) in pixels. The edges are
    // converted, not the size, so that neighbouring controls keep touching.
    static QRect Rect(int x, int y, int width, int height) {
        return QRect(QPoint(X(x), Y(y)), QPoint(X(x + width) - 1, Y(y + height) - 1));
    }

    // The dialog font: about 6 pixels a character and 13 a line.
    static QFont Font();
};

}  // namespace tarn::platform
