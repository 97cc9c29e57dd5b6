// The device screen: 240 x 320 pixels. On a small device it is the whole display (-platform
// linuxfb); on a desktop it is the area of one window of that size, and every full-screen window
// (the main window, dialogs, the full-screen view) and popup position is placed on that area.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace tarn::platform {

inline constexpr int kDeviceScreenWidth = 240;
inline constexpr int kDeviceScreenHeight = 320;

class DeviceScreen {
public:
    // The window whose area stands for the device screen (the program's main window; while it is
    // hidden, the place where it was last seen). Until one is set, the screen sits at the top left
    // of a display of at most the device's size, and in the middle of a larger one.
    static void SetScreenWindow(QWidget* window);

    // Global rectangle of the device screen, and a device-screen point in global coordinates.
    static QRect Geometry();
    static QPoint ToGlobal(QPoint devicePoint);

    // Makes a top-level window cover the device screen.
    static void Place(QWidget* window);
};

}  // namespace tarn::platform
