// The picture writer. The picture is encoded in memory and handed to WriteFileBytes.
#include "cmdline/picture_file.h"

#include <string_view>

#ifdef TARN_HAVE_QT_GUI
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#endif

namespace tarn::cmdline {

namespace {

bool Writable(const std::string& path, const std::string& format, std::string& error) {
    if (format.empty()) {
        error = "unknown picture format of " + path + " (use .png, .ppm or .bmp)";
        return false;
    }
    if (!BuildWritesFormat(format)) {
        error = "." + format + " files need the Qt build; use .ppm";
        return false;
    }
    return true;
}

#ifdef TARN_HAVE_QT_GUI
bool WriteImage(const std::string& path, const std::string& format, const QImage& image,
                std::string& error) {
    if (format == "ppm") {
        const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
        return WriteFileBytes(path,
                              EncodePpm(bgr.constBits(), bgr.width(), bgr.height(),
                                        static_cast<int>(bgr.bytesPerLine())),
                              error);
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format == "png" ? "PNG" : "BMP")) {
        error = "cannot encode the picture for " + path;
        return false;
    }
    return WriteFileBytes(
        path, std::string_view(encoded.constData(), static_cast<size_t>(encoded.size())), error);
}
#endif

}  // namespace

bool WritePicture(const std::string& path, const uint8_t* bgr, int width, int height, int stride,
                  std::string& error) {
    const std::string format = PictureFormat(path);
    if (!Writable(path, format, error))
        return false;
    if (format == "ppm")
        return WriteFileBytes(path, EncodePpm(bgr, width, height, stride), error);
#ifdef TARN_HAVE_QT_GUI
    return WriteImage(path, format, QImage(bgr, width, height, stride, QImage::Format_BGR888),
                      error);
#else
    return false;
#endif
}

#ifdef TARN_HAVE_QT_GUI
bool WritePicture(const std::string& path, const QImage& picture, std::string& error) {
    const std::string format = PictureFormat(path);
    return Writable(path, format, error) && WriteImage(path, format, picture, error);
}
#endif

}  // namespace tarn::cmdline
