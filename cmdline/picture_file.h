// Writes a picture to a file, picking the format by the extension: ".png" and ".bmp" through Qt
// Gui's QImage (when Qt is built), ".ppm" (binary P6) always. The one writer of tarnview-cli's
// pictures and the viewer's screenshot; the file is written with plain system calls, so that a
// failure carries the system's reason ("cannot write FILE: No space left on device").
#pragma once

#include "cmdline/picture_output.h"

#include <cstdint>
#include <string>

#ifdef TARN_HAVE_QT_GUI
class QImage;
#endif

namespace tarn::cmdline {

// `bgr`: `height` rows of `width` pixels, 3 bytes each in blue, green, red order, rows `stride`
// bytes apart. False with `error` set when the format is unknown to this build or the file
// cannot be written.
bool WritePicture(const std::string& path, const uint8_t* bgr, int width, int height, int stride,
                  std::string& error);

#ifdef TARN_HAVE_QT_GUI
// The same for a picture Qt made (a grab of a window).
bool WritePicture(const std::string& path, const QImage& picture, std::string& error);
#endif

}  // namespace tarn::cmdline
