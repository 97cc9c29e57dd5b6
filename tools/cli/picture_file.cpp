// Picture files of tarnview-cli.
#include "tools/cli/picture_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef TARN_HAVE_QT_GUI
#include <QImage>
#include <QString>
#endif

namespace tarn::cli {

namespace {

std::string Extension(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool WritePpm(const std::string& path, const uint8_t* bgr, int width, int height, int stride,
              std::string& error) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    std::fprintf(file.get(), "P6\n%d %d\n255\n", width, height);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bgr + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = in[3 * x + 2];
            row[3 * x + 1] = in[3 * x + 1];
            row[3 * x + 2] = in[3 * x];
        }
        if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) {
            error = "cannot write " + path;
            return false;
        }
    }
    if (std::fflush(file.get()) != 0) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool WritePicture(const std::string& path, const uint8_t* bgr, int width, int height, int stride,
                  std::string& error) {
    const std::string ext = Extension(path);
    if (ext == "ppm") return WritePpm(path, bgr, width, height, stride, error);
    if (ext == "png" || ext == "bmp") {
#ifdef TARN_HAVE_QT_GUI
        const QImage image(bgr, width, height, stride, QImage::Format_BGR888);
        if (!image.save(QString::fromStdString(path), ext == "png" ? "PNG" : "BMP")) {
            error = "cannot write " + path;
            return false;
        }
        return true;
#else
        error = "." + ext + " files need the Qt build; use .ppm";
        return false;
#endif
    }
    error = "unknown picture format of " + path + " (use .png, .ppm or .bmp)";
    return false;
}

}  // namespace tarn::cli
