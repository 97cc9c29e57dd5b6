// The picture module: Qt Gui's encoders behind a C entry point (see picture_module.h).
#include "cmdline/picture_module.h"

#include "cmdline/qt_image_bytes.h"

extern "C" __attribute__((visibility("default"))) int tarn_picture_encode(
    const uint8_t* bgr, int width, int height, int stride, const char* format, TarnPictureSink sink,
    void* context) {
    const QImage image(bgr, width, height, stride, QImage::Format_BGR888);
    QByteArray encoded;
    if (!tarn::cmdline::EncodeQtImage(image, format, encoded))
        return 0;
    sink(context, encoded.constData(), static_cast<size_t>(encoded.size()));
    return 1;
}
