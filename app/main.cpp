// tarnview: the viewer's entry. Until the main viewer window joins, it shows the device screen
// with the control pad, whose buttons report their messages in the status line.
//   tarnview [--scale N]    N enlarges the 240 x 320 screen on a large monitor
#include "platform/bitmaps.h"
#include "platform/device_screen.h"
#include "platform/message_window.h"
#include "ui/picture_button.h"

#include <QApplication>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using tarn::platform::MessageWindow;
using tarn::ui::ButtonKind;
using tarn::ui::ButtonState;
using tarn::ui::PictureButton;

class PadWindow : public MessageWindow {
public:
    PadWindow() {
        setWindowTitle(QStringLiteral("Tarnview"));
        setWindowIcon(QIcon(QPixmap::fromImage(tarn::platform::Bitmaps::Load(tarn::platform::kAppIconId))));
        setFixedSize(tarn::platform::kDeviceScreenWidth, tarn::platform::kDeviceScreenHeight);
        const struct {
            int first, second, third, x, y;
            uint32_t message;
            ButtonKind kind;
        } pad[] = {
            {203, 206, 214, 0, 0, 0x1402, ButtonKind::Push},
            {205, 204, 213, 0, 32, 0x1403, ButtonKind::Push},
            {155, 154, 217, 0, 64, 0x1404, ButtonKind::Push},
            {133, 141, 0, 0, 96, 0x1405, ButtonKind::Push},
            {138, 137, 0, 0, 128, 0x1406, ButtonKind::Push},
            {282, 283, 284, 144, 160, 0x140A, ButtonKind::Toggle},
            {192, 194, 193, 176, 160, 0x1407, ButtonKind::Toggle},
            {281, 281, 289, 208, 160, 0x1409, ButtonKind::Toggle},
            {280, 280, 288, 224, 160, 0x1408, ButtonKind::Toggle},
        };
        for (const auto& b : pad) {
            buttons_.push_back(std::make_unique<PictureButton>(this, b.first, b.second, b.third, b.x,
                                                               b.y, b.message, b.kind,
                                                               ButtonState::Normal));
            OnMessage(b.message, [this, m = b.message](uintptr_t kind, intptr_t state) {
                status_ = QStringLiteral("0x%1 kind %2 state %3")
                              .arg(m, 0, 16).arg(kind).arg(state);
                update();
            });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(32, 0, 214, 160), Qt::black);
        p.drawText(QRect(5, 165, 139, 16), Qt::AlignLeft | Qt::AlignVCenter, status_);
        p.drawImage(0, 186, tarn::platform::Bitmaps::Load(211));
        p.drawImage(30, 203, tarn::platform::Bitmaps::Load(202));
    }

private:
    std::vector<std::unique_ptr<PictureButton>> buttons_;
    QString status_ = QStringLiteral("No camera connected");
};

}  // namespace

int main(int argc, char** argv) {
    // Qt's own scaling enlarges the whole device screen; it must be set before the application.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0)
            qputenv("QT_SCALE_FACTOR", argv[i + 1]);
    }
    QApplication app(argc, argv);
    PadWindow window;
    tarn::platform::DeviceScreen::SetScreenWindow(&window);
    window.RunModal();
    return 0;
}
