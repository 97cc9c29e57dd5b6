// The program's bitmaps, drawn once at their fixed sizes and looked up by number.
#include "platform/bitmaps.h"

#include "platform/stroke_font.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <map>
#include <mutex>

namespace tarn::platform {

namespace {

// One look for the whole set: light raised buttons on a dark slate pad; a pressed (or switched
// on) button turns blue with a white symbol and sinks by a pixel; a disabled one goes flat grey
// with a faint symbol. The full-screen strips use dark tiles that read on top of live video.
enum class Look { Normal, Pressed, Disabled };

// The slate backdrop behind every pad and keypad button and behind AppIcon; it shows wherever a
// rounded corner leaves the image unpainted.
const QColor kPad(0x2b, 0x34, 0x40);
const QColor kNavy(0x1c, 0x2f, 0x4a);
const QColor kOrange(0xe0, 0x6a, 0x1b);
const QColor kRed(0xc8, 0x32, 0x2c);
const QColor kBlueTop(0x1a, 0x4b, 0x80);
const QColor kBlueBottom(0x2f, 0x7b, 0xc8);
const QColor kBlue(0x2a, 0x6d, 0xb0);

// The four colours a glyph draws with, picked per look by InkFor for buttons and by Tile for strip
// tiles.
struct Ink {
    QColor main;
    QColor accent;
    QColor face;   // the colour under the symbol, for cut-outs
    QColor stop;   // the stop square
};

// Pressed ink makes the stop square white rather than red, so it shows on the blue face. Disabled
// ink uses one grey for symbol, accent and stop, so nothing stands out.
Ink InkFor(Look look) {
    switch (look) {
    case Look::Normal: return {kNavy, kOrange, QColor(0xe8, 0xed, 0xf2), kRed};
    case Look::Pressed: return {Qt::white, QColor(0xff, 0xc8, 0x6e), kBlue, Qt::white};
    case Look::Disabled: {
        const QColor grey(0x8e, 0x97, 0xa2);
        return {grey, grey, QColor(0xb8, 0xbf, 0xc8), grey};
    }
    }
    // Reached only for a value outside the three looks, and gives default colours.
    return {};
}

using Glyph = std::function<void(QPainter&, const QRectF&, const Ink&)>;

QImage NewImage(int width, int height, const QColor& fill) {
    // RGB32 has no alpha channel, so every pixel stays opaque and the fill colour shows wherever
    // nothing is painted.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// A point of a glyph designed on a 16 x 16 grid, in the box.
QPointF G(const QRectF& b, double x, double y) {
    // Example: for a 20-pixel box at (6, 6), G(b, 8, 8) is (6 + 8 x 20 / 16, the same) = (16, 16),
    // the box centre.
    return QPointF(b.x() + x * b.width() / 16, b.y() + y * b.height() / 16);
}

// Pen widths and radii scale by this value, for example 1.25 on a 20-pixel box. Only the width is
// used, since Button and Tile pass square boxes.
double Unit(const QRectF& b) {
    return b.width() / 16;
}

QPen Stroke(const QColor& colour, double width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void FillPolygon(QPainter& p, const QColor& colour, std::initializer_list<QPointF> points) {
    // Leaves the pen off and the brush set. Later calls such as PtzGlyph's centre dot draw with
    // that state.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

void PaintFace(QPainter& p, const QRectF& r, Look look) {
    QLinearGradient gradient(r.topLeft(), r.bottomLeft());
    QColor border;
    switch (look) {
    case Look::Normal:
        gradient.setColorAt(0, QColor(0xfd, 0xfe, 0xff));
        gradient.setColorAt(1, QColor(0xcc, 0xd5, 0xdf));
        border = QColor(0x0e, 0x15, 0x1d);
        break;
    case Look::Pressed:
        gradient.setColorAt(0, kBlueTop);
        gradient.setColorAt(1, kBlueBottom);
        border = QColor(0x0b, 0x22, 0x3b);
        break;
    case Look::Disabled:
        // Both stops are the same grey, so the disabled face is flat.
        gradient.setColorAt(0, QColor(0xb8, 0xbf, 0xc8));
        gradient.setColorAt(1, QColor(0xb8, 0xbf, 0xc8));
        border = QColor(0x1d, 0x24, 0x2d);
        break;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(gradient);
    // The half-pixel inset puts the one-pixel border on pixel centres, so it stays sharp under
    // antialiasing.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    if (look == Look::Normal) {
        // A highlight under the top edge makes it stand up from the pad.
        p.setPen(QPen(QColor(255, 255, 255, 200), 1));
        p.drawLine(QPointF(r.left() + 3, r.top() + 1.5), QPointF(r.right() - 3, r.top() + 1.5));
    } else if (look == Look::Pressed) {
        // A shadow under the top edge makes it sink.
        p.setPen(QPen(QColor(0, 0, 0, 90), 1));
        p.drawLine(QPointF(r.left() + 2, r.top() + 1.5), QPointF(r.right() - 2, r.top() + 1.5));
    }
}

// A button of the control pad or the keypad: the face fills the bitmap but for a one-pixel
// margin of pad colour, the symbol sits in a square box centred on the face.
QImage Button(int width, int height, Look look, int glyphSize, const Glyph& glyph) {
    QImage image = NewImage(width, height, kPad);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    PaintFace(p, QRectF(0, 0, width, height), look);
    // Example: a 32 x 32 button with a 20-pixel glyph puts the box at (6, 6), or at (7, 7) when
    // pressed; a 16 x 24 step button with 12 gives (2, 6).
    QRectF box((width - glyphSize) / 2.0, (height - glyphSize) / 2.0, glyphSize, glyphSize);
    if (look == Look::Pressed)
        box.translate(1, 1);
    glyph(p, box, InkFor(look));
    return image;
}

// --- Symbols ---------------------------------------------------------------------------------

void UnitsGlyph(QPainter& p, const QRectF& b, const Ink& ink) {
    const double u = Unit(b);
    // Draws two stacked recorder outlines at grid rows 2.5 and 9, each with a slot line and an
    // accent lamp. The pen is set again on each turn because drawing the lamp turns it off.
    for (double top : {2.5, 9.0}) {
        p.setPen(Stroke(ink.main, 1.3 * u));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(G(b, 1, top), G(b, 15, top + 5)), u, u);
        p.setPen(Stroke(ink.main, 1.2 * u));
        p.drawLine(G(b, 3.5, top + 2.5), G(b, 8.5, top + 2.5));
        p.setPen(Qt::NoPen);
        p.setBrush(ink.accent);
        p.drawEllipse(G(b, 12, top + 2.5), 1.1 * u, 1.1 * u);
    }
}

void CameraGlyph(QPainter& p, const QRectF& b, const Ink& ink) {
    const double u = Unit(b);
    p.setPen(Qt::NoPen);
    p.setBrush(ink.main);
    p.drawRoundedRect(QRectF(G(b, 0.5, 3.5), G(b, 10.5, 9.5)), u, u);
    FillPolygon(p, ink.main, {G(b, 10, 5), G(b, 15.5, 2.8), G(b, 15.5, 10.2), G(b, 10, 8)});
    p.setPen(Stroke(ink.main, 1.6 * u));
    p.drawLine(G(b, 5, 9.5), G(b, 5, 14));
    p.drawLine(G(b, 2, 14), G(b, 8, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(ink.accent);
    p.drawEllipse(G(b, 2.7, 5.6), 1.0 * u, 1.0 * u);
}

void FullViewGlyph(QPainter& p, const QRectF& b, const Ink& ink) {
    const double u = Unit(b);
    p.setPen(Stroke(ink.main, 1.8 * u));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({G(b, 1, 5), G(b, 1, 1), G(b, 5, 1)}));
    p.drawPolyline(QPolygonF({G(b, 11, 1), G(b, 15, 1), G(b, 15, 5)}));
    p.drawPolyline(QPolygonF({G(b, 15, 11), G(b, 15, 15), G(b, 11, 15)}));
    p.drawPolyline(QPolygonF({G(b, 5, 15), G(b, 1, 15), G(b, 1, 11)}));
    p.setPen(Qt::NoPen);
    p.setBrush(ink.accent);
    p.drawRect(QRectF(G(b, 4.5, 5.5), G(b, 11.5, 10.5)));
}

void GearGlyph(QPainter& p, const QRectF& b, const Ink& ink) {
    const double u = Unit(b);
    const QPointF c = G(b, 8, 8);
    QPainterPath gear;
    constexpr int kTeeth = 8;
    constexpr double kPi = 3.14159265358979323846;
    // Thirty-two points, four per tooth, each 11.25 degrees (a sixteenth of a half turn) apart, so
    // the outline closes after a full turn. Points with i % 4 of 1 or 2 lie on radius 7.4 and the
    // rest on 5.4; for example, i = 1 sits at 5.625 degrees, 7.4 units out.
    for (int i = 0; i < kTeeth * 4; ++i) {
        // Each tooth: rise, top, fall, root, a quarter of the pitch each.
        const double angle = (i - 0.5) * kPi / (kTeeth * 2);
        const double radius = ((i % 4) == 1 || (i % 4) == 2 ? 7.4 : 5.4) * u;
        const QPointF q = c + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        if (i == 0)
            gear.moveTo(q);
        else
            gear.lineTo(q);
    }
    gear.closeSubpath();
    // The hub circle joins the same path, and the odd-even rule turns it into a hole through which
    // the button face shows.
    gear.addEllipse(c, 2.3 * u, 2.3 * u);
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(ink.main);
    p.drawPath(gear);
}

void InfoGlyph(QPainter& p, const QRectF& b, const Ink& ink) {
    const double u = Unit(b);
    // A ring, an accent dot above, then a stem and serifs built from three rectangles.
    p.setPen(Stroke(ink.main, 1.5 * u));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(G(b, 8, 8), 7 * u, 7 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(ink.accent);
    p.drawEllipse(G(b, 8, 4.4), 1.3 * u, 1.3 * u);
    p.setBrush(ink.main);
    p.drawRect(QRectF(G(b, 6.9, 6.7), G(b, 9.1, 12)));
    p.drawRect(QRectF(G(b, 5.8, 11.2), G(b, 10.2, 12.4)));
    p.drawRect(QRectF(G(b, 5.8, 6.7), G(b, 8, 7.8)));
}

void StopGlyph(QPainter& p, const QRectF& b, const Ink& ink) {
    const double u = Unit(b);
    p.setPen(Qt::NoPen);
    // Uses ink.stop: red on a normal button, white when pressed and grey when disabled.
    p.setBrush(ink.stop);
    p.drawRoundedRect(QRectF(G(b, 3, 3), G(b, 13, 13)), 1.2 * u, 1.2 * u);
}

void PtzGlyph(QPainter& p, const QRectF& b, const Ink& ink) {
    const double u = Unit(b);
    FillPolygon(p, ink.main, {G(b, 8, 0.5), G(b, 11, 4.5), G(b, 5, 4.5)});
    FillPolygon(p, ink.main, {G(b, 8, 15.5), G(b, 5, 11.5), G(b, 11, 11.5)});
    FillPolygon(p, ink.main, {G(b, 0.5, 8), G(b, 4.5, 5), G(b, 4.5, 11)});
    FillPolygon(p, ink.main, {G(b, 15.5, 8), G(b, 11.5, 11), G(b, 11.5, 5)});
    // The centre dot has no outline because FillPolygon left the pen off.
    p.setBrush(ink.accent);
    p.drawEllipse(G(b, 8, 8), 2.1 * u, 2.1 * u);
}

void LeftGlyph(QPainter& p, const QRectF& b, const Ink& ink) {
    FillPolygon(p, ink.main, {G(b, 3, 8), G(b, 12.5, 1.5), G(b, 12.5, 14.5)});
}

void RightGlyph(QPainter& p, const QRectF& b, const Ink& ink) {
    FillPolygon(p, ink.main, {G(b, 13, 8), G(b, 3.5, 14.5), G(b, 3.5, 1.5)});
}

void CloseGlyph(QPainter& p, const QRectF& b, const Ink& ink) {
    const double u = Unit(b);
    p.setPen(Stroke(ink.main, 2.4 * u));
    p.drawLine(G(b, 3, 3), G(b, 13, 13));
    p.drawLine(G(b, 13, 3), G(b, 3, 13));
}

Glyph TextGlyph(const QString& text, double height) {
    // Text and height are captured by value, so the returned glyph stays usable after the caller's
    // label is gone. The text is centred in the box by its measured width and the given height.
    return [text, height](QPainter& p, const QRectF& b, const Ink& ink) {
        const double width = StrokeTextWidth(text, height);
        const QPointF topLeft(b.center().x() - width / 2, b.center().y() - height / 2);
        DrawStrokeText(p, topLeft, height, text, ink.main, 2);
    };
}

// --- Full-screen strips ----------------------------------------------------------------------

// One 16 x 16 half of a strip: a dark tile that reads on video, blue while pressed or on.
void Tile(QPainter& p, int x, Look look, const Glyph& glyph) {
    QColor background(0x1e, 0x28, 0x33);
    QColor border(0x5a, 0x6a, 0x7c);
    // A normal tile is a dark plate with light ink. Pressed turns the plate and face blue, while
    // disabled keeps the plate and dims only the border and ink.
    Ink ink{QColor(0xf0, 0xf4, 0xf8), kOrange, background, kRed};
    if (look == Look::Pressed) {
        background = kBlue;
        border = QColor(0xa8, 0xcc, 0xf0);
        ink = {Qt::white, QColor(0xff, 0xc8, 0x6e), background, Qt::white};
    } else if (look == Look::Disabled) {
        border = QColor(0x36, 0x42, 0x50);
        const QColor dim(0x5a, 0x66, 0x74);
        ink = {dim, dim, background, dim};
    }
    p.setPen(QPen(border, 1));
    p.setBrush(background);
    // The 15-pixel outline at x + 0.5 and the 13-pixel glyph box inset by 1.5 keep each half
    // within its 16 columns; for the right half x is 16, so its outline runs from 16.5 to 31.5.
    p.drawRoundedRect(QRectF(x + 0.5, 0.5, 15, 15), 2, 2);
    glyph(p, QRectF(x + 1.5, 1.5, 13, 13), ink);
}

QImage Strip(Look left, const Glyph& leftGlyph, Look right, const Glyph& rightGlyph) {
    QImage image = NewImage(32, 16, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Tile(p, 0, left, leftGlyph);
    Tile(p, 16, right, rightGlyph);
    return image;
}

// --- Banners, separator, icons ---------------------------------------------------------------

void LensLogo(QPainter& p, const QPointF& c, double radius) {
    // Concentric discs: a white rim at the full radius, a navy ring at 0.74, orange glass at 0.48
    // lit from a point up and to the left, and a small highlight. Radius 9 in the banner gives
    // 6.66 and 4.32.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, radius, radius);
    p.setBrush(kNavy);
    p.drawEllipse(c, radius * 0.74, radius * 0.74);
    QRadialGradient glass(c - QPointF(radius * 0.2, radius * 0.2), radius * 0.6);
    glass.setColorAt(0, QColor(0xff, 0xa0, 0x50));
    glass.setColorAt(1, kOrange);
    p.setBrush(glass);
    p.drawEllipse(c, radius * 0.48, radius * 0.48);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(c - QPointF(radius * 0.2, radius * 0.22), radius * 0.13, radius * 0.13);
}

QImage Banner() {
    QImage image = NewImage(178, 26, kNavy);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 178, 0);
    gradient.setColorAt(0, QColor(0x14, 0x2a, 0x45));
    gradient.setColorAt(1, kBlueBottom);
    p.fillRect(image.rect(), gradient);
    // A two-pixel orange rule along rows 24 and 25 of the 26-pixel banner.
    p.fillRect(QRect(0, 24, 178, 2), kOrange);
    LensLogo(p, QPointF(14, 12), 9);
    DrawStrokeText(p, QPointF(30, 7), 10, QStringLiteral("TARNVIEW"), Qt::white, 1.7);
    return image;
}

QImage UnitsBanner() {
    QImage image = NewImage(240, 24, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 240, 0);
    gradient.setColorAt(0, QColor(0x14, 0x2a, 0x45));
    gradient.setColorAt(1, kBlueBottom);
    p.fillRect(image.rect(), gradient);
    // Three recorders on one network line.
    p.setPen(QPen(QColor(0xff, 0xc8, 0x6e), 1.5));
    p.drawLine(QPointF(10, 12), QPointF(230, 12));
    const Ink ink{Qt::white, kOrange, kNavy, kRed};
    // Each glyph box is 20 pixels wide, so its unit is 1.25, and sits on a dark plate 2 pixels
    // wider on each side, over the line at y 12.
    for (int x : {34, 112, 190}) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x14, 0x2a, 0x45));
        p.drawRoundedRect(QRectF(x - 2, 2, 24, 20), 3, 3);
        UnitsGlyph(p, QRectF(x, 2, 20, 20), ink);
    }
    return image;
}

QImage ListIcon() {
    QImage image = NewImage(20, 16, QColor(0xff, 0x00, 0xff));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kNavy, 1));
    p.setBrush(QColor(0xdd, 0xe3, 0xea));
    p.drawRoundedRect(QRectF(1.5, 4.5, 17, 8), 1.5, 1.5);
    p.setPen(QPen(kNavy, 1.2));
    p.drawLine(QPointF(4, 8.5), QPointF(10, 8.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0xa0, 0x43));
    p.drawEllipse(QPointF(15, 8.5), 1.4, 1.4);
    // The antialiased edges blend into magenta, which would show as pink fringes once the
    // magenta is made transparent; keep the outline crisp instead.
    p.end();
    // A pixel that is not pure magenta but has red and blue above 0xc0 and green below 0x90 counts
    // as a blend with the background and becomes navy. For example, half magenta and half the
    // light fill gives (238, 113, 244), which matches.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c != QColor(0xff, 0x00, 0xff) && c.red() > 0xc0 && c.blue() > 0xc0 &&
                c.green() < 0x90)
                image.setPixelColor(x, y, kNavy);
        }
    }
    return image;
}

// The program's icon on its 32 x 32 grid: the banner's lens emblem on a rounded blue tile.
void DrawAppIcon(QPainter& p) {
    // Drawn on a 32-unit grid: AppIcon paints it at that size, while Icon scales the painter
    // first.
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 32);
    gradient.setColorAt(0, kBlueBottom);
    gradient.setColorAt(1, QColor(0x14, 0x2a, 0x45));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(0, 0, 32, 32), 5, 5);
    LensLogo(p, QPointF(16, 16), 11);
}

QImage AppIcon() {
    // Sits on the opaque pad colour, so the corners outside the rounded tile show slate, whereas
    // Icon leaves them transparent.
    QImage image = NewImage(32, 32, kPad);
    QPainter p(&image);
    DrawAppIcon(p);
    return image;
}

// --- The table -------------------------------------------------------------------------------

std::map<int, QImage> BuildAll() {
    std::map<int, QImage> set;
    // Stores the normal picture, the pressed one when its number differs, and a disabled one
    // unless that number is 0. A number given twice keeps the last picture.
    auto pad = [&set](int normal, int pressed, int disabled, int width, int height, int glyphSize,
                      const Glyph& glyph) {
        set[normal] = Button(width, height, Look::Normal, glyphSize, glyph);
        if (pressed != normal)
            set[pressed] = Button(width, height, Look::Pressed, glyphSize, glyph);
        if (disabled != 0)
            set[disabled] = Button(width, height, Look::Disabled, glyphSize, glyph);
    };
    // Left column, 32 x 32.
    pad(203, 206, 214, 32, 32, 20, UnitsGlyph);
    pad(205, 204, 213, 32, 32, 20, CameraGlyph);
    pad(155, 154, 217, 32, 32, 20, FullViewGlyph);
    pad(133, 141, 0, 32, 32, 20, GearGlyph);
    pad(138, 137, 0, 32, 32, 20, InfoGlyph);
    // Bottom row: Stop and PTZ 32 x 24, the camera steps 16 x 24 (their pressed picture is the
    // normal one).
    pad(282, 283, 284, 32, 24, 16, StopGlyph);
    pad(192, 194, 193, 32, 24, 16, PtzGlyph);
    // Pressed equals normal here, so only the normal picture is stored under 281.
    pad(281, 281, 289, 16, 24, 12, LeftGlyph);
    pad(280, 280, 288, 16, 24, 12, RightGlyph);

    // Keypad keys (normal, pressed).
    struct Key {
        int normal;
        int pressed;
        const char* label;
    };
    const Key keys[] = {{258, 257, "1"}, {260, 259, "2"}, {262, 261, "3"}, {264, 263, "4"},
                        {266, 265, "5"}, {268, 267, "6"}, {270, 269, "7"}, {274, 271, "8"},
                        {273, 275, "9"}, {256, 272, "0"}, {278, 277, "CLR"}, {254, 276, "OK"}};
    for (const Key& key : keys) {
        const QString label = QString::fromLatin1(key.label);
        // Labels longer than one character are drawn smaller, at 10 instead of 12.
        const double height = label.size() == 1 ? 12 : 10;
        pad(key.normal, key.pressed, 0, kKeypadKeyWidth, kKeypadKeyHeight, 20,
            TextGlyph(label, height));
    }

    // Full-screen strips: strip 1 is camera control (left half) and close (right half), strip 2
    // previous (left) and next camera (right), as the view's zones lie.
    const auto N = Look::Normal, P = Look::Pressed, D = Look::Disabled;
    // Strip numbers follow the looks of their halves: 189 has both normal, 190 the left pressed,
    // 191 the right pressed, 195 both pressed, and 196 and 197 the left disabled.
    set[189] = Strip(N, PtzGlyph, N, CloseGlyph);
    set[190] = Strip(P, PtzGlyph, N, CloseGlyph);
    set[191] = Strip(N, PtzGlyph, P, CloseGlyph);
    set[195] = Strip(P, PtzGlyph, P, CloseGlyph);
    set[196] = Strip(D, PtzGlyph, N, CloseGlyph);
    set[197] = Strip(D, PtzGlyph, P, CloseGlyph);
    set[285] = Strip(N, LeftGlyph, N, RightGlyph);
    set[286] = Strip(N, LeftGlyph, P, RightGlyph);
    set[287] = Strip(P, LeftGlyph, N, RightGlyph);
    set[290] = Strip(D, LeftGlyph, D, RightGlyph);

    set[202] = Banner();
    set[156] = UnitsBanner();
    set[211] = NewImage(240, 1, QColor(0x7b, 0x87, 0x95));
    set[145] = ListIcon();
    set[212] = AppIcon();
    // Both 212 and kAppIconId map to the 32-pixel icon; if the two numbers are equal, the map
    // keeps one entry.
    set[kAppIconId] = AppIcon();
    return set;
}

const std::map<int, QImage>& All() {
    static std::once_flag once;
    static std::map<int, QImage> set;
    // call_once builds the table on the first call from any thread. Callers arriving meanwhile
    // wait, and later calls only return it.
    std::call_once(once, [] { set = BuildAll(); });
    return set;
}

}  // namespace

QImage Bitmaps::Load(int id) {
    const auto& set = All();
    auto it = set.find(id);
    // An unknown number gives a null QImage.
    return it == set.end() ? QImage() : it->second;
}

QImage Bitmaps::Icon(int size) {
    // Painted on a transparent premultiplied image, then converted to straight ARGB32. Scaling by
    // size / 32 maps the icon grid onto the image; at 48 the scale is 1.5, so the lens radius of
    // 11 becomes 16.5. The table is not built.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(size / 32.0, size / 32.0);
    DrawAppIcon(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

std::vector<int> Bitmaps::Ids() {
    std::vector<int> ids;
    // std::map keeps its keys sorted, so the numbers come out in ascending order.
    for (const auto& [id, image] : All())
        ids.push_back(id);
    return ids;
}

}  // namespace tarn::platform
