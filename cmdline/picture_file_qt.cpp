// The writer of Qt pictures: PPM through the Qt-free encoder, PNG and BMP through QImage.
#include "cmdline/picture_file_qt.h"

#include <string_view>

#include "cmdline/picture_output.h"
#include "cmdline/qt_image_bytes.h"

namespace tarn::cmdline {

bool WritePicture(const std::string& path, const QImage& picture, std::string& error) {
    const std::string format = PictureFormat(path);
    if (format.empty()) {
        error = "unknown picture format of " + path + " (use .png, .ppm or .bmp)";
        return false;
    }
    if (format == "ppm") {
        // EncodePpm reads blue, green, red bytes, so the picture is converted first; bytesPerLine
        // gives the row stride, padding included.
        const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
        return WriteFileBytes(path,
                              EncodePpm(bgr.constBits(), bgr.width(), bgr.height(),
                                        static_cast<int>(bgr.bytesPerLine())),
                              error);
    }
    // The other formats PictureFormat accepts, png and bmp, are encoded by QImage in this process.
    QByteArray encoded;
    if (!EncodeQtImage(picture, format.c_str(), encoded)) {
        error = "cannot encode the picture for " + path;
        return false;
    }
    // The view lasts only for this call, while encoded is still alive.
    return WriteFileBytes(
        path, std::string_view(encoded.constData(), static_cast<size_t>(encoded.size())), error);
}

}  // namespace tarn::cmdline
