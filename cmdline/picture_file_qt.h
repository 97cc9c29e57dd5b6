// The picture writer for a picture Qt made (the viewer's window grab): the same formats, checks
// and messages as picture_file.h, encoded in the process itself (the viewer has Qt loaded anyway).
#pragma once

#include <string>

class QImage;

namespace tarn::cmdline {

// False with `error` set when the format is unknown or the file cannot be written.
bool WritePicture(const std::string& path, const QImage& picture, std::string& error);

}  // namespace tarn::cmdline
