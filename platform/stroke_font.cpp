// A small stroke font for the text drawn into the bitmaps.
#include "platform/stroke_font.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace tarn::platform {

namespace {

// Glyphs on a grid 6 units high; each is a list of polylines and an advance width.
struct Glyph {
    // The character this glyph answers to, always an upper-case letter or a digit; Find
    // upper-cases its input first, so lower-case text draws with these shapes too.
    char ch;
    // Advance in grid units, without the gap between characters; it becomes pixels by multiplying
    // with the unit, which is height / 6.
    double width;
    std::vector<std::vector<QPointF>> strokes;
};

// Built once, on the first call, as a function-local static; Find searches it front to back.
const std::vector<Glyph>& Glyphs() {
    static const std::vector<Glyph> glyphs = {
        {'0', 4, {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
        {'1', 4, {{{0.8, 1.2}, {2.2, 0}, {2.2, 6}}, {{0.8, 6}, {3.6, 6}}}},
        {'2', 4, {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2.2}, {0, 6}, {4, 6}}}},
        {'3', 4, {{{0, 0}, {4, 0}, {1.8, 2.6}, {3, 2.6}, {4, 3.6}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
        {'4', 4, {{{3, 6}, {3, 0}, {0, 4.2}, {4, 4.2}}}},
        {'5', 4, {{{4, 0}, {0.3, 0}, {0, 2.7}, {3, 2.5}, {4, 3.5}, {4, 5}, {3, 6}, {0, 6}}}},
        {'6', 4, {{{3.8, 0.3}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.6},
                   {3, 2.7}, {0, 2.7}}}},
        {'7', 4, {{{0, 0}, {4, 0}, {1.4, 6}}}},
        {'8', 4, {{{1, 0}, {3, 0}, {4, 0.9}, {4, 2.1}, {3, 2.9}, {1, 2.9}, {0, 2.1}, {0, 0.9}, {1, 0}},
                  {{1, 2.9}, {0, 3.8}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.8}, {3, 2.9}}}},
        {'9', 4, {{{4, 3.3}, {1, 3.3}, {0, 2.4}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6},
                   {1, 6}, {0.2, 5.7}}}},
        {'A', 4, {{{0, 6}, {2, 0}, {4, 6}}, {{0.7, 4}, {3.3, 4}}}},
        {'C', 4, {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
        {'E', 3.6, {{{3.6, 0}, {0, 0}, {0, 6}, {3.6, 6}}, {{0, 3}, {3, 3}}}},
        {'I', 2, {{{1, 0}, {1, 6}}, {{0, 0}, {2, 0}}, {{0, 6}, {2, 6}}}},
        {'K', 4, {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.8}}, {{1.3, 2.6}, {4, 6}}}},
        {'L', 3.6, {{{0, 0}, {0, 6}, {3.6, 6}}}},
        {'N', 4, {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
        {'O', 4, {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
        {'R', 4, {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}, {{2, 3}, {4, 6}}}},
        {'S', 4, {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6},
                   {1, 6}, {0, 5}}}},
        {'T', 4, {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
        {'U', 4, {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
        {'V', 4, {{{0, 0}, {2, 6}, {4, 0}}}},
        {'W', 5, {{{0, 0}, {1.2, 6}, {2.5, 2}, {3.8, 6}, {5, 0}}}},
    };
    return glyphs;
}

// A character with no Latin-1 form becomes 0 through toLatin1, which matches no entry, so it is
// treated like any other unknown character: nullptr, drawn as a space.
const Glyph* Find(QChar c) {
    const char ch = static_cast<char>(c.toUpper().toLatin1());
    for (const Glyph& g : Glyphs())
        if (g.ch == ch)
            return &g;
    return nullptr;
}

// Both in grid units: an unknown character or space advances 3 units, and every character is
// followed by a 1.6-unit gap.
constexpr double kSpaceWidth = 3;
constexpr double kGap = 1.6;

}  // namespace

double StrokeTextWidth(const QString& text, double height) {
    const double unit = height / 6;
    double width = 0;
    for (QChar c : text) {
        const Glyph* g = Find(c);
        width += (g ? g->width : kSpaceWidth) + kGap;
    }
    return text.isEmpty() ? 0 : (width - kGap) * unit;
}

void DrawStrokeText(QPainter& painter, QPointF topLeft, double height, const QString& text,
                    const QColor& colour, double lineWidth) {
    const double unit = height / 6;
    // Height 6 gives max(1, 0.6) = 1 pixel; height 30 gives 3.
    if (lineWidth <= 0)
        lineWidth = std::max(1.0, height / 10);
    // The pen, brush and render hint set below are undone by the restore at the end, so the
    // caller's painter state is unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    double x = topLeft.x();
    for (QChar c : text) {
        const Glyph* g = Find(c);
        // Advances exactly as StrokeTextWidth counts an unknown character, so a measured width
        // matches the drawn one.
        if (!g) {
            x += (kSpaceWidth + kGap) * unit;
            continue;
        }
        for (const auto& stroke : g->strokes) {
            QPainterPath path;
            // Each stroke is its own path, starting with moveTo, so separate strokes of a glyph
            // are never joined by a line.
            for (size_t i = 0; i < stroke.size(); ++i) {
                const QPointF p(x + stroke[i].x() * unit, topLeft.y() + stroke[i].y() * unit);
                if (i == 0)
                    path.moveTo(p);
                else
                    path.lineTo(p);
            }
            painter.drawPath(path);
        }
        // The gap is added after every glyph, the last one included; StrokeTextWidth subtracts
        // that final gap.
        x += (g->width + kGap) * unit;
    }
    painter.restore();
}

}  // namespace tarn::platform
