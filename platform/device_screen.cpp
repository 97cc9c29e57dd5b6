// Placement of windows, dialogs and menus on the 240 x 320 device screen.
#include "platform/device_screen.h"

#include <QEvent>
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

// Where the screen window was last seen: the full-screen view hides the main window and must
// still cover the same place.
QRect& LastSeen() {
    static QRect rect;
    return rect;
}

QRect SeenNow(QWidget* window) {
    return QRect(window->mapToGlobal(QPoint(0, 0)), QSize(kDeviceScreenWidth, kDeviceScreenHeight));
}

// Follows the screen window as it is shown and moved.
class Follower : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const auto type = e->type();
        if ((type == QEvent::Move || type == QEvent::Show || type == QEvent::Resize) &&
            watched == ScreenWindow().data() && ScreenWindow()->isVisible())
            LastSeen() = SeenNow(ScreenWindow());
        return false;
    }
};

Follower& TheFollower() {
    static Follower follower;
    return follower;
}

}  // namespace

void DeviceScreen::SetScreenWindow(QWidget* window) {
    if (ScreenWindow())
        ScreenWindow()->removeEventFilter(&TheFollower());
    ScreenWindow() = window;
    LastSeen() = QRect();
    if (window) {
        window->installEventFilter(&TheFollower());
        if (window->isVisible())
            LastSeen() = SeenNow(window);
    }
}

QRect DeviceScreen::Geometry() {
    const QSize size(kDeviceScreenWidth, kDeviceScreenHeight);
    if (QWidget* window = ScreenWindow(); window && window->isVisible())
        return LastSeen() = SeenNow(window);
    if (ScreenWindow() && LastSeen().isValid())
        return LastSeen();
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
