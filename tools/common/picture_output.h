// Picture files our programs write, checked before any work is done: the format comes from the
// file's extension (.png, .ppm, .bmp, in any case), and the file must be one that can be made
// where it is to go.
#pragma once

#include <string>
#include <string_view>

namespace tarn::cmdline {

// "png", "ppm" or "bmp" for a path ending in one of those extensions (in any case), else "".
std::string PictureFormat(std::string_view path);

enum class OutputCheck { Ok, UnknownFormat, CannotWrite };

// UnknownFormat: `error` = "unknown picture format of PATH (use .png, .ppm or .bmp)", a usage
// error. CannotWrite: the path is a folder, or its folder is missing, not a folder or not
// writable; `error` = "cannot write PATH: REASON" with the system's reason, a failure.
OutputCheck CheckPictureOutput(const std::string& path, std::string& error);

}  // namespace tarn::cmdline
