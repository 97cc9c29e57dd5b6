// FiguresOverlay: the stream figures Ctrl+I shows and hides in the main window, in the empty area
// under the banner (never over the picture): frames a second and data rate over the last seconds,
// the picture's age, its size and header version, and how often the link reconnected. Sampled
// from the live link's counters a few times a second on the window thread; the receive thread
// does nothing for it beyond the link's relaxed counters.
#pragma once

#include "session/stream_figures.h"

#include <QRect>
#include <QTimer>

class QPainter;
class QWidget;

namespace tarn::session {
class LiveLink;
}

namespace tarn::ui {

class FiguresOverlay {
public:
    // Under the banner (bitmap 202 at (30, 203), 26 rows high) to the bottom of the screen.
    static constexpr QRect kArea{0, 232, 240, 88};
    static constexpr int kIntervalMs = 250;

    FiguresOverlay(QWidget& window, const session::LiveLink& link);

    bool Shown() const { return shown_; }
    // Shows or hides the figures; only their area is repainted.
    void SetShown(bool shown);
    // Held back while the window does not show (the full view is open): nothing is sampled or
    // drawn, and the figures come back with it.
    void SetPaused(bool paused);

    // Takes a sample now and repaints the area (the timer does this while shown).
    void Sample();
    // Draws the last sample's lines into the area (the window's paint, when shown).
    void Draw(QPainter& painter) const;
    const session::StreamFigureValues& Values() const { return values_; }

private:
    void Update();

    QWidget& window_;
    const session::LiveLink& link_;
    session::StreamFigures figures_;
    session::StreamFigureValues values_;
    QTimer timer_;
    bool shown_ = false;
    bool paused_ = false;
};

}  // namespace tarn::ui
