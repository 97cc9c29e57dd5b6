// StreamFigures: rates over a sliding window of counter samples, and the figures' lines.
#include "session/stream_figures.h"

#include <cstdio>

namespace tarn::session {

StreamFigureValues StreamFigures::Sample(const StreamCounters& counters, Clock::time_point now) {
    const Point point{now, counters.Frames(), counters.Bytes()};
    ring_[next_] = point;
    next_ = (next_ + 1) % kSlots;
    if (count_ < kSlots)
        ++count_;

    // The rate is taken from the newest sample at or beyond the window's start (or the oldest
    // kept, while the window fills), so a gap in the sampling still gives a rate.
    const Point* oldest = &point;
    for (size_t i = 1; i < count_; ++i) {
        const Point& p = ring_[(next_ + kSlots - 1 - i) % kSlots];
        oldest = &p;
        if (now - p.at >= kWindow)
            break;
    }

    StreamFigureValues values;
    const double seconds = std::chrono::duration<double>(now - oldest->at).count();
    if (seconds > 0) {
        values.framesPerSecond = double(point.frames - oldest->frames) / seconds;
        values.bytesPerSecond = double(point.bytes - oldest->bytes) / seconds;
    }
    values.width = counters.Width();
    values.height = counters.Height();
    values.headerVersion = counters.HeaderVersion();
    return values;
}

std::array<std::string, 3> FormatStreamFigures(const StreamFigureValues& v) {
    std::array<std::string, 3> lines;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f frames/s  %.1f kB/s", v.framesPerSecond,
                  v.bytesPerSecond / 1000.0);
    lines[0] = buffer;
    if (v.pictureAgeSeconds < 0)
        std::snprintf(buffer, sizeof buffer, "no picture yet");
    else if (v.width > 0)
        std::snprintf(buffer, sizeof buffer, "age %.1f s  %dx%d v%d", v.pictureAgeSeconds, v.width,
                      v.height, v.headerVersion);
    else
        std::snprintf(buffer, sizeof buffer, "age %.1f s", v.pictureAgeSeconds);
    lines[1] = buffer;
    std::snprintf(buffer, sizeof buffer, "reconnects %u", v.reconnects);
    lines[2] = buffer;
    return lines;
}

}  // namespace tarn::session
