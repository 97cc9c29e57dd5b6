// Drawing the stale mark.
#include "ui/stale_mark.h"

#include "platform/display_record.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

namespace tarn::ui {

namespace {

// The age, white on red, with its top left corner at (0, 0) of the painter.
void DrawAge(QPainter& painter, int ageSeconds) {
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    const QString age = QStringLiteral("%1 s").arg(ageSeconds);
    const QRect label(0, 0, QFontMetrics(font).horizontalAdvance(age) + 6, 16);
    painter.fillRect(label, kStaleMarkColour);
    painter.setPen(Qt::white);
    painter.drawText(label, Qt::AlignCenter, age);
}

}  // namespace

void DrawStaleMark(QPainter& painter, const QRect& area, int ageSeconds) {
    painter.save();
    painter.setPen(QPen(kStaleMarkColour, kStaleMarkWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(1, 1, -2, -2));
    painter.translate(area.topLeft() + QPoint(kStaleMarkWidth, kStaleMarkWidth));
    DrawAge(painter, ageSeconds);
    painter.restore();
}

void DrawStaleMarkTurned(uint8_t* memory, const platform::DisplayRecord& record, int ageSeconds) {
    if (memory == nullptr || record.cBPP != 16 || record.cbxPitch != 2 || record.cbyPitch <= 0)
        return;
    QImage screen(memory, static_cast<int>(record.cxWidth), static_cast<int>(record.cyHeight),
                  record.cbyPitch, QImage::Format_RGB16);
    QPainter painter(&screen);
    painter.setPen(QPen(kStaleMarkColour, kStaleMarkWidth));
    painter.drawRect(screen.rect().adjusted(1, 1, -2, -2));
    // The picture's top left corner is the screen's top right: the age is turned with it.
    painter.translate(screen.width() - kStaleMarkWidth, kStaleMarkWidth);
    painter.rotate(90);
    DrawAge(painter, ageSeconds);
}

}  // namespace tarn::ui
