#include "platform/device_screen.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace tarn::platform {

namespace {

QPointer<QWidget>& ScreenWindow() {
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

void DeviceScreen::SetScreenWindow(QWidget* window) {
    ScreenWindow() = window;
}

QRect DeviceScreen::Geometry() {
    const QSize size(kDeviceScreenWidth, kDeviceScreenHeight);
    if (QWidget* window = ScreenWindow(); window && window->isVisible())
        return QRect(window->mapToGlobal(QPoint(0, 0)), size);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(QPoint(0, 0), size);
    const QRect available = screen->availableGeometry();
    if (available.width() <= size.width() || available.height() <= size.height())
        return QRect(available.topLeft(), size);
    return QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

QPoint DeviceScreen::ToGlobal(QPoint devicePoint) {
    return Geometry().topLeft() + devicePoint;
}

void DeviceScreen::Place(QWidget* window) {
    const QRect area = Geometry();
    // The client area, not the frame, covers the screen.
    window->setFixedSize(area.size());
    window->setGeometry(area);
}

}  // namespace tarn::platform
