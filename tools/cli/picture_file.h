// Writes a picture that the viewer would show to a file, picking the format by the extension:
// ".png" and ".bmp" through Qt Gui's QImage (when Qt is built), ".ppm" (binary P6) always.
#pragma once

#include "tools/common/picture_output.h"

#include <cstdint>
#include <string>

namespace tarn::cli {

using cmdline::OutputCheck;

// Checked before any work is done: the extension names a format this build writes, and the
// file can be made where it is to go (its folder exists and is writable, it is not a folder).
// `error` says why not, with the system's reason.
OutputCheck CheckPictureOutput(const std::string& path, std::string& error);

// `bgr`: `height` rows of `width` pixels, 3 bytes each in blue, green, red order, rows `stride`
// bytes apart. False with `error` set ("cannot write FILE: No space left on device") when the
// format is unknown or the file cannot be written.
bool WritePicture(const std::string& path, const uint8_t* bgr, int width, int height, int stride,
                  std::string& error);

}  // namespace tarn::cli
