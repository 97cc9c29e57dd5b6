// Picture files our programs write, checked before any work is done: the format comes from the
// file's extension (.png, .ppm, .bmp, in any case), and the file must be one that can be made
// where it is to go. Also the parts of writing one that need no Qt: the PPM encoding and the
// write itself, which reports the system's reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarn::cmdline {

// "png", "ppm" or "bmp" for a path ending in one of those extensions (in any case), else "".
std::string PictureFormat(std::string_view path);

// Whether this build writes `format` (a PictureFormat): "ppm" always, "png" and "bmp" when the
// Qt parts are built (picture_file.h encodes them through Qt Gui).
bool BuildWritesFormat(std::string_view format);

enum class OutputCheck { Ok, UnknownFormat, CannotWrite };

// UnknownFormat: `error` = "unknown picture format of PATH (use .png, .ppm or .bmp)" (or, in a
// build without Qt, ".png files need the Qt build; use .ppm"), a usage error. CannotWrite: the
// path is a folder, or its folder is missing, not a folder or not writable; `error` = "cannot
// write PATH: REASON" with the system's reason, a failure.
OutputCheck CheckPictureOutput(const std::string& path, std::string& error);

// A binary PPM (P6) of `height` rows of `width` pixels, 3 bytes each in blue, green, red order,
// rows `stride` bytes apart.
std::string EncodePpm(const uint8_t* bgr, int width, int height, int stride);

// Writes `bytes` as the file `path` (made or emptied first, mode 0644 before the umask). False
// with `error` = "cannot write PATH: REASON" when the system refuses any step, the close too.
bool WriteFileBytes(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace tarn::cmdline
