// FiguresOverlay: sampling on a timer while shown, and the three lines under the banner.
#include "ui/figures_overlay.h"

#include "session/live_link.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace tarn::ui {

FiguresOverlay::FiguresOverlay(QWidget& window, const session::LiveLink& link)
    : window_(window), link_(link) {
    // The window is the connection's context, so the connection ends with the window; the timer
    // itself starts only in Update.
    QObject::connect(&timer_, &QTimer::timeout, &window_, [this] { Sample(); });
}

void FiguresOverlay::SetShown(bool shown) {
    // An unchanged state returns early, so showing again takes no new first sample.
    if (shown == shown_)
        return;
    shown_ = shown;
    if (shown_)
        Sample();  // at once: the rates count from here, the rest is right away
    Update();
}

void FiguresOverlay::SetPaused(bool paused) {
    paused_ = paused;
    Update();
}

// The timer starts only when idle, so repeated calls keep its 250 ms rhythm. Hiding or pausing
// stops it. The area is repainted in every case, so hidden figures are erased.
void FiguresOverlay::Update() {
    if (shown_ && !paused_) {
        if (!timer_.isActive())
            timer_.start(kIntervalMs);
    } else {
        timer_.stop();
    }
    window_.update(kArea);
}

void FiguresOverlay::Sample() {
    values_ = figures_.Sample(link_.Counters(), session::StreamFigures::Clock::now());
    values_.pictureAgeSeconds =
        link_.HasPicture() ? std::chrono::duration<double>(link_.PictureAge()).count() : -1.0;
    values_.reconnects = static_cast<uint32_t>(link_.ReconnectCount());
    if (shown_ && !paused_)
        window_.update(kArea);
}

void FiguresOverlay::Draw(QPainter& painter) const {
    if (!shown_ || paused_)
        return;
    painter.save();
    painter.setClipRect(kArea);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x30, 0x48));
    const int lineHeight = QFontMetrics(font).height() + 2;
    // Example: the first baseline lies ascent pixels below 236 (232 + 4), and each further line is
    // one font height plus 2 lower.
    int y = kArea.top() + 4 + QFontMetrics(font).ascent();
    for (const std::string& line : session::FormatStreamFigures(values_)) {
        painter.drawText(QPoint(kArea.left() + 8, y), QString::fromStdString(line));
        y += lineHeight;
    }
    painter.restore();
}

}  // namespace tarn::ui
