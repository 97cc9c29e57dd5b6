// The stale mark: what a frozen picture gets so that it never passes for live, a red frame around
// the picture and its age in seconds in the top left corner. Drawn by the main window over its
// picture, and into display memory over the full view's turned picture (which the next picture
// drawn there replaces).
#pragma once

#include <QColor>
#include <QRect>

#include <cstdint>

class QPainter;

namespace tarn::platform {
struct DisplayRecord;
}

namespace tarn::ui {

inline const QColor kStaleMarkColour(230, 0, 0);
inline constexpr int kStaleMarkWidth = 3;  // of the frame, in pixels

// Over the picture at `area`, upright.
void DrawStaleMark(QPainter& painter, const QRect& area, int ageSeconds);

// Over the whole of a 16-bit display memory whose picture is turned by 90 degrees (the full
// view's); other display formats get none.
void DrawStaleMarkTurned(uint8_t* memory, const platform::DisplayRecord& record, int ageSeconds);

}  // namespace tarn::ui
