// Writes a picture to a file, picking the format by the extension: ".ppm" (binary P6) here,
// ".png" and ".bmp" through Qt Gui's QImage in the picture module (picture_module.h), loaded the
// first time one is written, in builds with Qt. The one writer of tarnview-cli's pictures (the
// viewer's window grabs go through picture_file_qt.h); the file is written with plain system
// calls, so that a failure carries the system's reason ("cannot write FILE: No space left on
// device").
#pragma once

#include "cmdline/picture_output.h"

#include <cstdint>
#include <string>

namespace tarn::cmdline {

// `bgr`: `height` rows of `width` pixels, 3 bytes each in blue, green, red order, rows `stride`
// bytes apart. False with `error` set when the format is unknown to this build, the picture
// module cannot be loaded, or the file cannot be written.
bool WritePicture(const std::string& path, const uint8_t* bgr, int width, int height, int stride,
                  std::string& error);

}  // namespace tarn::cmdline
