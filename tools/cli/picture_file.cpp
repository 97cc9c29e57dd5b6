// Picture files of tarnview-cli. The picture is encoded in memory and written with plain system
// calls, so that a failure carries the system's reason.
#include "tools/cli/picture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#ifdef TARN_HAVE_QT_GUI
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#endif

namespace tarn::cli {

namespace {

// Whether this build writes `format` (PictureFormat of `path`): "ppm" always, "png" and "bmp"
// with Qt Gui.
bool KnownFormat(const std::string& format, std::string& error, const std::string& path) {
    // PPM is encoded here by hand, so it needs no Qt.
    if (format == "ppm")
        return true;
    if (format == "png" || format == "bmp") {
#ifdef TARN_HAVE_QT_GUI
        return true;
#else
        error = "." + format + " files need the Qt build; use .ppm";
        return false;
#endif
    }
    // The message names all three extensions in every build; a build without Qt still refuses .png
    // and .bmp, above.
    error = "unknown picture format of " + path + " (use .png, .ppm or .bmp)";
    return false;
}

// The system's text for `err`, for example ENOSPC gives "No space left on device".
std::string CannotWrite(const std::string& path, int err) {
    return "cannot write " + path + ": " + std::strerror(err);
}

std::string EncodePpm(const uint8_t* bgr, int width, int height, int stride) {
    // The header for 214 x 160 is "P6\n214 160\n255\n", followed by 214 * 160 * 3 = 102720 pixel
    // bytes.
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.reserve(bytes.size() + static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // The row offset is computed in ptrdiff_t, so that y * stride cannot overflow int. Bytes
        // past width * 3 in a row are skipped.
        const uint8_t* in = bgr + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // Each pixel is rewritten from blue, green, red to red, green, blue, the order P6
            // stores.
            bytes += static_cast<char>(in[3 * x + 2]);
            bytes += static_cast<char>(in[3 * x + 1]);
            bytes += static_cast<char>(in[3 * x]);
        }
    }
    return bytes;
}

bool WriteBytes(const std::string& path, std::string_view bytes, std::string& error) {
    // O_TRUNC replaces an existing file. The mode 0644 is further reduced by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = CannotWrite(path, errno);
        return false;
    }
    // write may take only part of the bytes, so the loop continues from where it stopped. EINTR is
    // retried.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write sets no errno, so it is reported as EIO.
        if (n <= 0) {
            error = CannotWrite(path, n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    // close is checked because a deferred write error can first show up here.
    if (::close(fd) != 0) {
        error = CannotWrite(path, errno);
        return false;
    }
    return true;
}

}  // namespace

// The format is checked first, so an unknown extension is told apart from an unwritable place.
OutputCheck CheckPictureOutput(const std::string& path, std::string& error) {
    if (!KnownFormat(cmdline::PictureFormat(path), error, path))
        return OutputCheck::UnknownFormat;
    return cmdline::CheckPictureOutput(path, error);
}

bool WritePicture(const std::string& path, const uint8_t* bgr, int width, int height, int stride,
                  std::string& error) {
    const std::string ext = cmdline::PictureFormat(path);
    if (!KnownFormat(ext, error, path))
        return false;
    if (ext == "ppm")
        return WriteBytes(path, EncodePpm(bgr, width, height, stride), error);
#ifdef TARN_HAVE_QT_GUI
    const QImage image(bgr, width, height, stride, QImage::Format_BGR888);
    QByteArray encoded;
    // The encoder writes into `encoded` in memory. The file is only opened once encoding has
    // worked.
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, ext == "png" ? "PNG" : "BMP")) {
        error = "cannot encode the picture for " + path;
        return false;
    }
    return WriteBytes(
        path, std::string_view(encoded.constData(), static_cast<size_t>(encoded.size())), error);
#else
    // This is not reached: without Qt, only ppm passes KnownFormat, and ppm returned above.
    return false;
#endif
}

}  // namespace tarn::cli
