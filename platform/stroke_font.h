// A small stroked letter set for the program's own pictures (key digits, the banner's name, the
// labels of the bitmap sheet): drawn with lines, so the pictures look the same on every machine,
// with or without fonts installed. Digits, space and the letters A C E I K L N O R S T U V W.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;

namespace tarn::platform {

// Width of the text in pixels when drawn with the given cap height.
double StrokeTextWidth(const QString& text, double height);

// Draws the text with its top left corner at the point; characters outside the set are skipped
// as a space. The line width is a tenth of the height, at least one pixel, unless given.
void DrawStrokeText(QPainter& painter, QPointF topLeft, double height, const QString& text,
                    const QColor& colour, double lineWidth = 0);

}  // namespace tarn::platform
