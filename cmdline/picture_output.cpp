// The checks of a picture file before it is written, and the Qt-free part of writing it.
#include "cmdline/picture_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>

namespace tarn::cmdline {

// The lowercased text after the last dot, kept only when it is png, ppm or bmp: "Shot.PNG" gives
// "png", "out.d/frame" gives "" because the dot belongs to a folder, and "frame." gives "".
std::string PictureFormat(std::string_view path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(path.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "png" || ext == "ppm" || ext == "bmp" ? ext : std::string();
}

bool BuildWritesFormat(std::string_view format) {
    if (format == "ppm")
        return true;
#ifdef TARN_PICTURES_WITH_QT
    return format == "png" || format == "bmp";
#else
    return false;
#endif
}

namespace {

std::string CannotWrite(const std::string& path, int err) {
    return "cannot write " + path + ": " + std::strerror(err);
}

}  // namespace

// Checks in order the format, that the path is not a folder, and that its folder exists, is a
// folder and can take a new entry; nothing is created.
OutputCheck CheckPictureOutput(const std::string& path, std::string& error) {
    const std::string format = PictureFormat(path);
    if (format.empty()) {
        error = "unknown picture format of " + path + " (use .png, .ppm or .bmp)";
        return OutputCheck::UnknownFormat;
    }
    if (!BuildWritesFormat(format)) {
        error = "." + format + " files need the Qt build; use .ppm";
        return OutputCheck::UnknownFormat;
    }
    std::error_code ec;
    // An error while checking counts as not a folder and is left to the checks below.
    if (std::filesystem::is_directory(path, ec)) {
        error = CannotWrite(path, EISDIR);
        return OutputCheck::CannotWrite;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare name such as "frame.ppm" has an empty parent and is checked against the current
    // folder.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        error = CannotWrite(path, errno);
        return OutputCheck::CannotWrite;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = CannotWrite(path, ENOTDIR);
        return OutputCheck::CannotWrite;
    }
    // Creating an entry needs both write and search permission on the folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        error = CannotWrite(path, errno);
        return OutputCheck::CannotWrite;
    }
    return OutputCheck::Ok;
}

std::string EncodePpm(const uint8_t* bgr, int width, int height, int stride) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.reserve(bytes.size() + static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Rows may be padded, so stride can exceed 3 * width; the cast keeps y * stride out of int
        // arithmetic.
        const uint8_t* in = bgr + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // Reversed into the red, green, blue order of P6: stored bytes 10, 20, 30 are written
            // as 30, 20, 10.
            bytes += static_cast<char>(in[3 * x + 2]);
            bytes += static_cast<char>(in[3 * x + 1]);
            bytes += static_cast<char>(in[3 * x]);
        }
    }
    return bytes;
}

bool WriteFileBytes(const std::string& path, std::string_view bytes, std::string& error) {
    // An existing file is truncated and replaced; a new one gets mode 0644 less the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = CannotWrite(path, errno);
        return false;
    }
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a return
    // of 0 is reported as EIO.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = CannotWrite(path, n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    // close can report an error of its own, so the file counts as written only when it succeeds.
    if (::close(fd) != 0) {
        error = CannotWrite(path, errno);
        return false;
    }
    return true;
}

}  // namespace tarn::cmdline
