// A QImage encoded in memory as PNG or BMP: shared by the picture module (tarnview-cli's .png and
// .bmp files) and the viewer's own writer. Qt Gui only; no window or application object needed.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace tarn::cmdline {

// `format`: "png" or "bmp". False when Qt cannot encode the picture.
inline bool EncodeQtImage(const QImage& image, const char* format, QByteArray& encoded) {
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format[0] == 'p' ? "PNG" : "BMP");
}

}  // namespace tarn::cmdline
