// Dialog units of the 8-point "System" font on the device screen, in pixels.
#include "platform/dialog_units.h"

namespace tarn::platform {

QFont DialogUnits::Font() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

}  // namespace tarn::platform
